// A private game folder and save area under the temporary folder for the
// lifetime of the object; the folders in force before are restored after.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "runner/files/paths.h"

class TempSaveArea {
 public:
  explicit TempSaveArea(const std::string& name)
      : root(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))),
        m_saved(files::GetFolders()) {
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "game");
    std::filesystem::create_directories(root / "save");
    files::SetFolders({(root / "game").string() + "/", "", (root / "save").string() + "/"});
  }
  ~TempSaveArea() {
    files::SetFolders(m_saved);
    std::filesystem::remove_all(root);
  }
  TempSaveArea(const TempSaveArea&) = delete;
  TempSaveArea& operator=(const TempSaveArea&) = delete;

  const std::filesystem::path root;

 private:
  files::Folders m_saved;
};
