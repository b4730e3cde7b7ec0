// Any bytes as a backup archive, plain or encrypted, read the way verify and restore
// read one. The passphrase is "fuzz"; key settings dearer than the seeds' (Argon2id at
// its least) are declined, so that the runs go to the reader rather than the key.
#include <sodium.h>

#include <cstdlib>
#include <cstring>

#include "backup_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = backup::InitCrypto();
  if (!started) std::abort();
  const tool::Result<backup::Archive> archive = backup::ReadArchive(
      std::span(data, size), [](const backup::KeySettings& settings, backup::KeyMaterial& key) -> tool::Status {
        if (settings.opslimit > 2 || settings.memlimit > 64 * 1024) return tool::Failure{"too dear for fuzzing"};
        static constexpr char kPassphrase[] = "fuzz";
        if (!backup::DeriveFromPassphrase(std::span(kPassphrase, 4), settings, key)) return tool::Failure{"no memory"};
        return {};
      });
  // What the reader hands out must be what it checked.
  if (archive.ok()) {
    for (const backup::ArchivedFile& file : archive.value().files)
      if (backup::Sha256Of(file.bytes) != file.sha256) std::abort();
  } else if (archive.message().empty()) {
    std::abort();
  }
  return 0;
}
