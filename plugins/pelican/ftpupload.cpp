#include "plugins/pelican/ftpupload.h"

#include "platform/files.h"
#include "platform/format.h"

namespace pelican {

namespace {

constexpr const char* kSection = "Net_Pelican";
constexpr const char* kFoldersSection = "UploadFolders";

// Keeps a second click, made while the client waits, from starting a transfer inside the first.
class RunningFlag {
 public:
  explicit RunningFlag(bool& flag) : flag_(flag), entered_(!flag) { flag_ = true; }
  ~RunningFlag() {
    if (entered_) flag_ = false;
  }
  bool Entered() const { return entered_; }

 private:
  bool& flag_;
  bool entered_;
};

}  // namespace

std::string PelicanSettingsPath(const std::string& basepath) {
  return basepath + "\\plugins\\pelican.ini";
}

PelicanSettings ReadPelicanSettings(const platform::IniFile& ini) {
  PelicanSettings s;
  s.FtpHost = ini.ReadString(kSection, "FtpHost", "");
  s.FtpPort = ini.ReadString(kSection, "FtpPort", s.FtpPort);
  s.FtpUser = ini.ReadString(kSection, "FtpUser", "");
  s.FtpPassword = ini.ReadString(kSection, "FtpPassword", "");
  s.WebBaseAddress = ini.ReadString(kSection, "WebBaseAddress", "");
  for (const std::string& key : ini.ReadSection(kFoldersSection))
    s.UploadFolders.push_back(ini.ReadString(kFoldersSection, key, ""));
  return s;
}

std::string DialogueInfoText(const std::string& infoTemplate, const std::string& fileName,
                             const std::string& npcName, const std::string& location,
                             const std::string& description, int32_t nodeCount) {
  return platform::Format(infoTemplate, {fileName, npcName, location, description, nodeCount});
}

FtpUploader::FtpUploader(PelicanSettings settings, UploadStatus& status)
    : settings_(std::move(settings)), status_(status) {
  client_.hostName = settings_.FtpHost;
  client_.port = settings_.FtpPort;
  client_.userName = settings_.FtpUser;
  client_.password = settings_.FtpPassword;
  client_.binary = true;
  client_.timeoutSeconds = platform::kFtpTimeoutSeconds;
  client_.events.display = [this](const std::string& text) { ShowStatus(text); };
  client_.events.sessionConnected = [this] {
    status_.SendDebug("Successfully connected to " + settings_.FtpHost);
  };
  client_.events.readyToTransmit = [this] { ReadyToTransmit(); };
  client_.events.progress = [this](int64_t count) { status_.SetProgressPosition(count); };
  client_.events.idle = [this] { status_.Idle(); };
  // The error texts stay unset until the first upload.
}

void FtpUploader::OpenDialogue(const std::string& fileName, const std::string& folder) {
  fileName_ = fileName;
  client_.hostFileName = platform::ExtractFileName(fileName);
  client_.hostDirName = "/dialogue/" + folder;
  SetFolder(folder);
}

void FtpUploader::PickFolder(const std::string& folder) {
  client_.hostDirName = "dialogue/" + folder;
  SetFolder(folder);
}

void FtpUploader::SetFolder(const std::string& folder) {
  uploadUrl_ = settings_.WebBaseAddress + "/project/dialogue/" + folder + "/" + client_.hostFileName;
}

void FtpUploader::ShowStatus(const std::string& text) {
  lastText_ = text;
  if (!failure_.empty()) return status_.SendDebug(text);
  status_.ShowStatus(text);
}

void FtpUploader::ShowError(const std::string& text) {
  if (text != lastText_) ShowStatus(text);
  if (failureCounts_ && failure_.empty()) failure_ = text;
}

void FtpUploader::BeginSession() {
  failure_.clear();
  lastText_.clear();
}

bool FtpUploader::Step(bool ok) {
  // Without the client's error texts the refusal it displayed last says why.
  if (!ok && failure_.empty()) failure_ = lastText_;
  return ok;
}

void FtpUploader::ReadyToTransmit() {
  platform::FileInfo info = platform::GetFileInfo(platform::NativePath(client_.localFileName));
  status_.SetProgressMax(info.exists ? info.size : -1);
  status_.SetProgressPosition(0);
}

bool FtpUploader::Connect() {
  client_.Connect();
  // The client has already shown why when it is not connected.
  return client_.Connected();
}

void FtpUploader::Upload() {
  RunningFlag running(running_);
  if (!running.Entered()) return status_.ShowStatus("A transfer is already running");
  BeginSession();
  client_.events.error = [this](const std::string& text) { ShowError(text); };
  if (!Connect()) return;
  // Each step's failure is on the status line at once and stays there; the session still ends
  // with QUIT. Only a refused folder change skips the transfer, which would otherwise land in the
  // wrong folder.
  Step(client_.Pwd());
  client_.binary = true;
  Step(client_.TypeSet());
  client_.localFileName = fileName_;
  failureCounts_ = false;
  client_.Size();  // a file not uploaded before has no size: no failure
  failureCounts_ = true;
  if (Step(client_.Cwd())) Step(client_.Put());
  client_.Quit();
}

void FtpUploader::Remove() {
  RunningFlag running(running_);
  if (!running.Entered()) return status_.ShowStatus("A transfer is already running");
  BeginSession();
  if (!Connect()) return;
  Step(client_.Pwd());
  client_.binary = true;
  Step(client_.TypeSet());
  client_.localFileName = fileName_;
  // A refused folder change skips the delete, which would otherwise hit a file of the same name
  // in the login folder.
  if (Step(client_.Cwd())) Step(client_.Dele());
  client_.Quit();
}

}  // namespace pelican
