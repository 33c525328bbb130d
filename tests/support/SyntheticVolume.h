// A synthetic NTFS volume on the fake platform, with a few helpers to fill it.
#pragma once

#include <memory>
#include <string>

#include "NTFSQuery/NTFSVolume.h"
#include "support/FakePlatform.h"
#include "support/RecordBuilder.h"

namespace quarvel::test {

// Records the message boxes the volume layer shows.
class RecordingReporter : public Reporter {
 public:
  std::vector<std::string> messages;
  void ShowMessage(const std::string& text, const std::string& caption) override {
    messages.push_back(caption + ": " + text);
  }
};

// Records the progress seen each time pending messages are processed.
class ProgressSpy : public Application {
 public:
  explicit ProgressSpy(const TNTFSVolume*& volume) : volume_(volume) {}
  std::vector<double> seen;
  void ProcessMessages() override { seen.push_back(volume_ ? volume_->Progress : -1); }

 private:
  const TNTFSVolume*& volume_;
};

struct SyntheticVolume {
  FakePlatform platform;
  RecordingReporter reporter;
  char letter = 'C';
  uint32_t recordSize = 1024;

  explicit SyntheticVolume(uint32_t size = 1024) : recordSize(size) {
    platform.AddNtfs(letter, size);
  }

  void Put(int64_t n, const RecordBuilder& b) { platform.SetRecord(letter, n, b.Build()); }
  void PutBytes(int64_t n, std::vector<uint8_t> bytes) {
    platform.SetRecord(letter, n, std::move(bytes));
  }

  // An ordinary file record in directory `parent`.
  void File(int64_t n, const std::u16string& name, int64_t parent, int64_t size = 100) {
    Put(n, RecordBuilder(recordSize)
               .StandardInformation(0x20)
               .FileName(name, parent)
               .ResidentData(uint32_t(size)));
  }
  void Dir(int64_t n, const std::u16string& name, int64_t parent) {
    Put(n, RecordBuilder(recordSize)
               .Directory()
               .StandardInformation(0x10)
               .FileName(name, parent, 1, 0x10000000));
  }
  // Records 0..15 as NTFS metadata files (5 the root directory, 11 $Extend).
  void Metadata() {
    static const char16_t* names[16] = {
        u"$MFT",     u"$MFTMirr", u"$LogFile", u"$Volume", u"$AttrDef", u".", u"$Bitmap", u"$Boot",
        u"$BadClus", u"$Secure",  u"$UpCase",  u"$Extend", u"",         u"",  u"",        u""};
    for (int64_t n = 0; n < 16; ++n) {
      if (n == 5 || n == 11) {
        Dir(n, names[n], 5);
      } else if (n < 12) {
        File(n, names[n], 5, 4096);
      } else {
        Put(n, RecordBuilder(recordSize).StandardInformation(0));  // reserved, no name
      }
    }
  }

  std::unique_ptr<TNTFSVolume> Open() {
    return std::make_unique<TNTFSVolume>(std::string(1, letter) + ":\\", platform, &reporter);
  }
};

}  // namespace quarvel::test
