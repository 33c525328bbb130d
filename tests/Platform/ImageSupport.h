// Helpers of the tests that read the NTFS images built by tools/make-fixtures.sh: where the
// images are, running the independent tools (sleuthkit's icat, ntfs-3g's ntfsinfo), and a
// fixup of our own to compare against.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quarvel::test {

inline std::string FixtureImage(const std::string& name) {
  return std::string(QUARVEL_FIXTURE_DIR) + "/" + name;
}

// Fails the calling test (and returns false) when the image has not been built.
inline bool HaveImage(const std::string& name) {
  if (std::filesystem::exists(FixtureImage(name))) return true;
  ADD_FAILURE() << FixtureImage(name) << " is missing: run tools/make-fixtures.sh "
                << QUARVEL_FIXTURE_DIR;
  return false;
}

// Standard output of a shell command, as bytes.
inline std::vector<uint8_t> CommandOutput(const std::string& command) {
  std::vector<uint8_t> out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.insert(out.end(), buffer, buffer + n);
  ::pclose(pipe);
  return out;
}

inline std::string CommandText(const std::string& command) {
  const auto bytes = CommandOutput(command);
  return std::string(bytes.begin(), bytes.end());
}

// The value after "key:" in ntfsinfo's output, or -1.
inline long long NtfsinfoValue(const std::string& text, const std::string& key) {
  const auto at = text.find(key + ":");
  if (at == std::string::npos) return -1;
  return std::stoll(text.substr(at + key.size() + 1));
}

// Applies the update-sequence fixups the plain way; false on a mismatch.
inline bool ReferenceFixup(std::vector<uint8_t>& record) {
  const size_t usa = record[4] | record[5] << 8;
  const size_t count = record[6] | record[7] << 8;
  if (count == 0 || usa + 2 * count > record.size() || (count - 1) * 512 != record.size())
    return false;
  for (size_t i = 1; i < count; ++i) {
    const size_t end = i * 512 - 2;
    if (record[end] != record[usa] || record[end + 1] != record[usa + 1]) return false;
    record[end] = record[usa + 2 * i];
    record[end + 1] = record[usa + 2 * i + 1];
  }
  return true;
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> bytes(size_t(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  return bytes;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A scratch directory removed with the test.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/quarvel-test.XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace quarvel::test
