// Loading the OpenGL driver's libraries on a thread of their own while the
// program reads its package: the window's first OpenGL call then finds them
// loaded and relocated instead of loading them itself. Only a warm-up: the
// window and its context are still made on the main thread, and a library
// that is missing here is simply left to the usual path (which reports it).
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace platform {

namespace {

// The folder of a loaded library, or empty.
std::string FolderOf(void* handle) {
  link_map* map = nullptr;
  if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
  return std::filesystem::path(map->l_name).parent_path().string();
}

// Where Mesa looks for its drivers: the first folder of LIBGL_DRIVERS_PATH,
// else the "dri" folder beside its vendor library.
std::string DriverFolder(void* vendor) {
  if (const char* path = std::getenv("LIBGL_DRIVERS_PATH"); path && *path) {
    const char* end = std::strchr(path, ':');
    return end ? std::string(path, end) : std::string(path);
  }
  const std::string folder = FolderOf(vendor);
  return folder.empty() ? folder : folder + "/dri";
}

// Without a render node the driver Mesa loads is its software rasterizer;
// with one it is a hardware driver this warm-up does not guess at.
bool SoftwareRendering() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
    if (entry.path().filename().string().starts_with("renderD")) return false;
  return true;
}

void LoadDriverLibraries() {
  // The handles stay open for the life of the process, as the window's own
  // loading of the same libraries keeps them anyway.
  (void)dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
  void* vendor = dlopen("libGLX_mesa.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (!vendor || !SoftwareRendering()) return;
  const std::string folder = DriverFolder(vendor);
  if (!folder.empty()) (void)dlopen((folder + "/swrast_dri.so").c_str(), RTLD_LAZY | RTLD_LOCAL);
}

// Set once the loading thread has started; ready once it has ended.
std::shared_future<void> g_preload;

}  // namespace

void PreloadDriverLibraries() {
  if (g_preload.valid()) return;
  std::packaged_task<void()> task(LoadDriverLibraries);
  g_preload = task.get_future().share();
  std::thread(std::move(task)).detach();
}

void WaitForDriverPreload() {
  if (g_preload.valid()) g_preload.wait();
}

}  // namespace platform
