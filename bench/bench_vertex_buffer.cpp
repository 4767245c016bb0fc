// Filling a vertex buffer the way scripts do: three writer calls a vertex
// (position, colour, texture coordinate) through the checking writers and
// through the straight ones that release mode binds.
#include <benchmark/benchmark.h>

#include "runner/core/function_table.h"
#include "runner/gfx/vertex_buffer.h"
#include "runner/gfx/vertex_format.h"

namespace {

// Drives the vertex functions through the script function table, looking each routine up by name
// and passing RValue arguments as a script call would. The shared fill registers the functions,
// picks the checking or straight writers, builds a format and a buffer, then times refilling that
// buffer. Buffers, formats and the writer choice are global state, so each run resets them at its
// end.
BuiltinRoutine Routine(const char* name) {
  int32_t id = -1;
  Function_Find(name, &id);
  BuiltinRoutine routine = nullptr;
  Function_GetInfo(id, nullptr, &routine, nullptr, nullptr);
  return routine;
}

RValue Call(const char* name, std::initializer_list<double> args) {
  RValue a[5];
  int n = 0;
  // The array holds five values, so a call may pass at most five arguments.
  for (double d : args) a[n++] = MakeReal(d);
  RValue result = MakeUndefined();
  Routine(name)(&result, nullptr, nullptr, n, a);
  return result;
}

void Fill(benchmark::State& state, bool checks) {
  // The fill runs many times in one process, so registration happens only while the table is
  // empty.
  if (Function_Count() == 0) {
    InitVertexFormatFunctions();
    InitVertexFunctions();
  }
  // Must come before the writers are looked up below, since the pointers taken there stay in use
  // for the whole loop.
  InitVertexWriterFunctions(checks);
  Call("vertex_format_begin", {});
  Call("vertex_format_add_position_3d", {});
  Call("vertex_format_add_colour", {});
  Call("vertex_format_add_textcoord", {});
  const double format = Call("vertex_format_end", {}).real;
  const double vb = Call("vertex_create_buffer", {}).real;
  // Looked up once here so that the search by name stays out of the timed loop.
  BuiltinRoutine position = Routine("vertex_position_3d"), colour = Routine("vertex_colour"),
                 texcoord = Routine("vertex_texcoord"), begin = Routine("vertex_begin"), end = Routine("vertex_end");
  const int n = static_cast<int>(state.range(0));
  RValue result = MakeUndefined();
  RValue pos[4] = {MakeReal(vb), MakeReal(1), MakeReal(2), MakeReal(3)};
  RValue col[3] = {MakeReal(vb), MakeReal(0xFF8000), MakeReal(1)};
  RValue uv[3] = {MakeReal(vb), MakeReal(0.5), MakeReal(0.25)};
  RValue open[2] = {MakeReal(vb), MakeReal(format)};
  for (auto _ : state) {
    begin(&result, nullptr, nullptr, 2, open);
    for (int i = 0; i < n; ++i) {
      position(&result, nullptr, nullptr, 4, pos);
      colour(&result, nullptr, nullptr, 3, col);
      texcoord(&result, nullptr, nullptr, 3, uv);
    }
    // Reuses the opening arguments with a count of 1, so only the buffer handle is passed.
    end(&result, nullptr, nullptr, 1, open);
  }
  benchmark::DoNotOptimize(VertexBuffer_Get(static_cast<int32_t>(vb))->vertexCount);
  state.SetItemsProcessed(state.iterations() * n);
  VertexBuffer_FreeAll();
  VertexFormat_Reset();
  // Puts the checking writers back, so a straight run does not leave its choice behind.
  InitVertexWriterFunctions(true);
}

}  // namespace

static void BM_VertexFillChecked(benchmark::State& state) { Fill(state, true); }
BENCHMARK(BM_VertexFillChecked)->Arg(1000)->Arg(100000);

static void BM_VertexFillStraight(benchmark::State& state) { Fill(state, false); }
BENCHMARK(BM_VertexFillStraight)->Arg(1000)->Arg(100000);
