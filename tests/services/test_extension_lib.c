/* A small library of C functions the extension tests bind by name. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

double add(double a, double b) { return a + b; }
double zero_args(void) { return 42; }

/* Every pattern the mixed calls build: texts and reals in each position. */
double text_length(const char* s) { return s ? (double)strlen(s) : -1; }
double mix4(double a, const char* b, double c, const char* d) {
  return a * 1000 + (b ? (double)strlen(b) : -1) * 100 + c * 10 + (d ? (double)strlen(d) : -1);
}

static char joined[256];
const char* join(const char* a, const char* b) {
  snprintf(joined, sizeof joined, "%s+%s", a ? a : "(null)", b ? b : "(null)");
  return joined;
}
const char* null_text(void) { return NULL; }
const char* describe(double x, const char* unit) {
  snprintf(joined, sizeof joined, "%g %s", x, unit ? unit : "(null)");
  return joined;
}

/* All reals, the most arguments a function can take: a weighted sum that
   shows every argument arrived in its place. */
double sum16(double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
             double a10, double a11, double a12, double a13, double a14, double a15, double a16) {
  return a1 + 2 * a2 + 3 * a3 + 4 * a4 + 5 * a5 + 6 * a6 + 7 * a7 + 8 * a8 + 9 * a9 + 10 * a10 + 11 * a11 + 12 * a12 +
         13 * a13 + 14 * a14 + 15 * a15 + 16 * a16;
}
const char* reals5_text(double a, double b, double c, double d, double e) {
  snprintf(joined, sizeof joined, "%g,%g,%g,%g,%g", a, b, c, d, e);
  return joined;
}

/* Appends a line to the file named by VELMORANT_TEST_EXTENSION_MARK: a call
   that a test can see after the run that made it has ended. */
double mark_call(void) {
  const char* path = getenv("VELMORANT_TEST_EXTENSION_MARK");
  FILE* f = path ? fopen(path, "a") : NULL;
  if (!f) return -1;
  fputs("called\n", f);
  fclose(f);
  return 1;
}

/* Counts calls so tests can tell a call that reached the library. */
static int calls;
double count_call(void) { return ++calls; }

/* Receives the runner's routines once, when it is bound. */
typedef void (*PostFn)(int, int);
typedef int (*CreateFn)(int, ...);
typedef int (*AddRealFn)(int, const char*, double);
typedef int (*AddTextFn)(int, const char*, const char*);
static PostFn post;
static CreateFn create;
static AddRealFn add_real;
static AddTextFn add_text;
static int registered;
double MyRegisterCallbacks(PostFn p, CreateFn c, AddRealFn r, AddTextFn t) {
  post = p, create = c, add_real = r, add_text = t;
  ++registered;
  return 0;
}
double registered_count(void) { return registered; }
/* Builds a map through the runner and raises an event carrying it. */
double raise_event(double subtype) {
  if (!create) return -1;
  int map = create(2, "name", 0.0, "tester", "score", 7.5, (const char*)0);
  add_real(map, "extra", 3);
  add_text(map, "note", "hi");
  post(map, (int)subtype);
  return map;
}
