#pragma once
// For the uploader's tests: a status that records what the window would show, the settings of a
// test server, and a fixture with a real FTP server whose folders "dialogue/npcs" and
// "dialogue/quests" exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/testftpserver.h"
#include "plugins/pelican/ftpupload.h"

namespace pelican::test {

// Records what the window would show.
class RecordingStatus : public UploadStatus {
 public:
  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  void SetProgressMax(int64_t max) override {
    maxima.push_back(max);
    if (onProgressMax) onProgressMax();
  }
  void SetProgressPosition(int64_t position) override {
    positions.push_back(position);
    if (onProgress) onProgress(position);
  }
  void SendDebug(const std::string& msg) override { debug.push_back(msg); }
  void Idle() override {
    ++idles;
    if (onIdle) onIdle();
  }

  bool Shown(const std::string& text) const {
    for (const std::string& s : statuses)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  bool Logged(const std::string& text) const {
    return std::find(debug.begin(), debug.end(), text) != debug.end();
  }
  // A status line shown more than once; empty when each was shown once. The conversation's
  // lines ("> SIZE bob.zor", "< 250 ok") may come again.
  std::string Repeated() const {
    for (size_t i = 0; i < statuses.size(); ++i) {
      if (statuses[i].rfind("> ", 0) == 0 || statuses[i].rfind("< ", 0) == 0) continue;
      if (std::find(statuses.begin() + static_cast<std::ptrdiff_t>(i) + 1, statuses.end(), statuses[i]) != statuses.end())
        return statuses[i];
    }
    return "";
  }
  std::string All() const {
    std::string all;
    for (const auto* list : {&statuses, &debug})
      for (const std::string& t : *list) all += t + "\n";
    return all;
  }

  std::vector<std::string> statuses, debug;
  std::vector<int64_t> maxima, positions;
  int idles = 0;  // calls while the client waited
  std::function<void()> onProgressMax;
  std::function<void()> onIdle;
  std::function<void(int64_t)> onProgress;
};

inline PelicanSettings Settings(const std::string& port, const std::string& password) {
  PelicanSettings s;
  s.FtpHost = "127.0.0.1";
  s.FtpPort = port;
  s.FtpUser = platform::TestFtpServer::kUser;
  s.FtpPassword = password;
  s.WebBaseAddress = "http://zor.example";
  s.UploadFolders = {"npcs", "quests"};
  return s;
}

class FtpUploaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(server.Root() + "/dialogue/npcs");
    std::filesystem::create_directories(server.Root() + "/dialogue/quests");
  }
  std::string Local(const std::string& name, const std::string& bytes) {
    std::string path = server.LocalFolder() + "/" + name;
    platform::WriteFileBytes(path, bytes);
    return path;
  }
  std::string Remote(const std::string& path) const { return server.Root() + "/" + path; }

  platform::TestFtpServer server;
  RecordingStatus status;
  FtpUploader uploader{Settings(server.Port(), platform::TestFtpServer::kPassword), status};
};

}  // namespace pelican::test
