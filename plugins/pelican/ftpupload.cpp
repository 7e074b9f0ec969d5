#include "plugins/pelican/ftpupload.h"

#include <chrono>
#include <cstdio>
#include <random>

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

// The most a remote name may have: most servers' file systems take 255 bytes.
constexpr size_t kMaxRemoteName = 255;

// A reply code that says the server will not do this (as against "not now", 4xx); a full disk
// or quota (552) is no refusal of the name, and would refuse the plain STOR as well.
bool RefusedForGood(int code) { return code >= 500 && code < 600 && code != 552; }

// A command the server does not know or take at all.
bool NotImplemented(int code) { return code == 500 || code == 502 || code == 504; }

std::string ByteCount(int64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

std::string TemporaryUploadName(const std::string& remoteName) {
  if (remoteName.empty()) return "";
  // A random part of 48 bits, drawn anew for each upload: two modders uploading the same
  // dialogue at once never share a temporary.
  static std::mt19937_64 random = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
    return std::mt19937_64(seed);
  }();
  char tag[32];
  std::snprintf(tag, sizeof tag, ".upload-%012llx", static_cast<unsigned long long>(random() & 0xffffffffffffULL));
  std::string ext = platform::ExtractFileExt(remoteName);
  std::string stem = remoteName.substr(0, remoteName.size() - ext.size());
  if (stem.empty()) std::swap(stem, ext);  // ".zor": the name is all stem
  const size_t room = kMaxRemoteName - std::string(tag).size() - ext.size();
  return stem.substr(0, room) + tag + ext;
}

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
  Outcome outcome;
  if (Step(client_.Cwd())) {
    // The transfer's own failures are told by the outcome, which is the last status line.
    failureCounts_ = false;
    outcome = Transfer();
    failureCounts_ = true;
  } else {
    outcome.why = failure_;
  }
  if (client_.Connected()) client_.Quit();
  lastText_ = OutcomeText(outcome);
  status_.ShowStatus(lastText_);
}

FtpUploader::Holds FtpUploader::Unchanged() const {
  if (!earlierKnown_) return Holds::AsItWas;
  return earlierSize_ >= 0 ? Holds::Earlier : Holds::Nothing;
}

std::string FtpUploader::PutFailure() const {
  const platform::FtpPutReport& put = client_.LastPut();
  if (put.stalled) {
    return "The line stalled with " + std::to_string(put.acknowledged) + " of " + ByteCount(put.fileBytes) +
           (put.acknowledgedKnown ? " acknowledged by the server." : " handed to the system.");
  }
  const std::string& why = client_.ErrorText();
  if (!client_.Connected()) return "No reply from the server: " + why;
  return why;
}

std::string FtpUploader::RemoveTemporary(const std::string& temporary) {
  // Only the temporary is ever removed: a part of the new file is worth nothing, and the
  // dialogue's own name may hold the earlier copy.
  if (!client_.Connected()) return temporary;
  client_.hostFileName = temporary;
  // A temporary that is not there (550) is as good as removed.
  if (client_.Dele() || client_.LastReply().code == 550) return "";
  return temporary;
}

FtpUploader::Outcome FtpUploader::Transfer() {
  const std::string name = client_.hostFileName;
  // Whether the folder holds an earlier copy, so that the outcome can say what is left.
  earlierKnown_ = false;
  earlierSize_ = -1;
  if (client_.Size()) {
    earlierKnown_ = true;
    earlierSize_ = client_.SizeResult();
  } else if (client_.LastReply().code == 550) {
    earlierKnown_ = true;
  }
  const std::string temporary = TemporaryUploadName(name);
  Outcome outcome;
  outcome.holds = Unchanged();
  client_.hostFileName = temporary;
  const bool sent = client_.Put();
  const platform::FtpPutReport put = client_.LastPut();
  if (!sent && !put.Stored()) {
    // STOR refused outright: the server will not take the temporary name.
    if (!put.started && client_.Connected() && RefusedForGood(put.finalCode))
      return PutUnderOwnName("The server refused the temporary name " + temporary, outcome.holds, "");
    outcome.why = PutFailure();
    if (put.started) outcome.leftOver = RemoveTemporary(temporary);
    client_.hostFileName = name;
    return outcome;
  }
  // The server says it stored the temporary (also, after a stall, a server that takes any end
  // for the end of the file): it is renamed only when it holds every byte.
  const std::string stalled = sent ? "" : PutFailure();
  if (!client_.Size()) {
    const int code = client_.LastReply().code;
    if (client_.Connected() && NotImplemented(code) && stalled.empty())
      return PutUnderOwnName("The server cannot tell the size of the temporary " + temporary, outcome.holds,
                             temporary);
    outcome.why = !client_.Connected() ? "No reply from the server: " + client_.ErrorText()
                                       : "The server does not hold the upload under its temporary name: " +
                                             client_.LastReply().Quote();
    if (!stalled.empty()) outcome.why = stalled;
    outcome.leftOver = RemoveTemporary(temporary);
    client_.hostFileName = name;
    return outcome;
  }
  if (client_.SizeResult() != put.fileBytes) {
    outcome.why = !stalled.empty() ? stalled
                                   : "The server holds " + std::to_string(client_.SizeResult()) + " of the " +
                                         ByteCount(put.fileBytes) + " under the temporary name.";
    outcome.leftOver = RemoveTemporary(temporary);
    client_.hostFileName = name;
    return outcome;
  }
  client_.hostFileName = temporary;
  if (client_.Rename(name)) {
    client_.hostFileName = name;
    outcome.holds = Holds::NewFile;
    return outcome;
  }
  const int code = client_.LastReply().code;
  if (!client_.Connected()) {
    // RNTO may have been carried out without its reply reaching us.
    outcome.holds = Holds::Unknown;
    outcome.why = "No reply from the server: " + client_.ErrorText();
    outcome.leftOver = temporary;
    client_.hostFileName = name;
    return outcome;
  }
  const std::string refusal = client_.ErrorText();
  if (RefusedForGood(code)) return PutUnderOwnName(refusal, outcome.holds, temporary);
  outcome.why = refusal;
  outcome.leftOver = RemoveTemporary(temporary);
  client_.hostFileName = name;
  return outcome;
}

FtpUploader::Outcome FtpUploader::PutUnderOwnName(const std::string& why, Holds before,
                                                  const std::string& temporary) {
  const std::string name = platform::ExtractFileName(fileName_);
  client_.hostFileName = name;
  Outcome outcome;
  outcome.ownName = true;
  outcome.holds = before;
  ShowStatus(why + "; sending " + name + " under its own name, which replaces the earlier copy as it arrives");
  const bool sent = client_.Put();
  const platform::FtpPutReport put = client_.LastPut();
  // The temporary the server stored goes only once the name holds the new file: until then it
  // is the one whole copy of it.
  if (sent) {
    outcome.holds = Holds::NewFile;
    if (!temporary.empty()) outcome.leftOver = RemoveTemporary(temporary);
    client_.hostFileName = name;
    return outcome;
  }
  outcome.kept = temporary;
  outcome.why = PutFailure();
  if (!put.started && !put.Stored()) return outcome;  // the server never began: nothing changed
  // The server emptied the name when STOR began; what it holds now is its SIZE.
  outcome.holds = Holds::Unknown;
  if (client_.Connected()) {
    if (client_.Size()) {
      outcome.partBytes = client_.SizeResult();
      outcome.holds = outcome.partBytes == put.fileBytes ? Holds::NewFile : Holds::Part;
      if (outcome.holds == Holds::NewFile) outcome.why.clear();
    } else if (client_.LastReply().code == 550) {
      outcome.holds = Holds::Nothing;
    }
  }
  client_.hostFileName = name;
  return outcome;
}

std::string FtpUploader::OutcomeText(const Outcome& o) const {
  const std::string& name = client_.hostFileName;
  std::string text;
  switch (o.holds) {
    case Holds::NewFile:
      text = std::string(o.ownName ? "Uploaded under its own name, without a temporary" : "Uploaded") +
             ": the server holds the new " + name;
      {
        const int64_t size = client_.LastPut().fileBytes;
        if (size >= 0) text += " (" + ByteCount(size) + ")";
      }
      text += ".";
      break;
    case Holds::Earlier: text = "Upload failed: the server holds the earlier " + name + " unchanged."; break;
    case Holds::Nothing: text = "Upload failed: the server holds no " + name + "."; break;
    case Holds::AsItWas: text = "Upload failed: the server's " + name + ", if it had one, is unchanged."; break;
    case Holds::Part:
      text = "Upload failed: the server holds a part of the new " + name + " (" + ByteCount(o.partBytes) +
             ") in place of the earlier copy.";
      break;
    case Holds::Unknown:
      text = "Upload failed: what the server holds as " + name +
             " is not known (the connection ended while it was being replaced).";
      break;
  }
  if (!o.why.empty()) text += " " + o.why;
  if (!o.kept.empty()) text += " The new file stays on the server as " + o.kept + ".";
  if (!o.leftOver.empty()) text += " The temporary " + o.leftOver + " may remain on the server.";
  return text;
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
