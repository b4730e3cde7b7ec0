// Writes the backup fuzzer's seed inputs into a folder: plain and encrypted archives,
// the encrypted ones with the passphrase "fuzz" at Argon2id's least settings so that
// the fuzzer (and the replay test) can open them. Built with the fuzzers.
// Usage: backup_seeds DIR   (fuzz/corpus/backup)
#include <sodium.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "backup_archive.h"

namespace {

std::vector<std::uint8_t> Bytes(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7);
  return out;
}

void Save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> Sealed(const std::vector<std::uint8_t>& plain) {
  backup::KeySettings settings;
  settings.opslimit = crypto_pwhash_OPSLIMIT_MIN;
  settings.memlimit = crypto_pwhash_MEMLIMIT_MIN;
  for (std::size_t i = 0; i < settings.salt.size(); ++i) settings.salt[i] = static_cast<std::uint8_t>(i);
  backup::KeyMaterial key{};
  static constexpr char kPassphrase[] = "fuzz";
  if (!backup::DeriveFromPassphrase(std::span(kPassphrase, 4), settings, key)) std::abort();
  return backup::EncryptArchive(plain, settings, key);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !backup::InitCrypto()) {
    std::fprintf(stderr, "usage: backup_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::vector<backup::ArchivedFile> two = {{"FEB2024.DTA", Bytes(300, 1), {}},
                                                 {"JAN2026.DTA", Bytes(131, 2), {}}};
  const std::vector<backup::ArchivedFile> big = {{"DEC1999.DTA", Bytes(70000, 3), {}}};
  Save(dir + "/plain_empty", backup::WritePlainArchive({}));
  Save(dir + "/plain_two_months", backup::WritePlainArchive(two));
  Save(dir + "/sealed_two_months", Sealed(backup::WritePlainArchive(two)));
  Save(dir + "/sealed_two_chunks", Sealed(backup::WritePlainArchive(big)));
  return 0;
}
