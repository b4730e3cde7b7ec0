#pragma once
// The backup archive: every month file of a folder in one file, with a manifest, plain
// or encrypted. Reading and writing work on bytes in memory and do no I/O, so the
// fuzzer calls the reader directly. Integers are little-endian.
//
// Plain form
//   header    16 bytes  "LBBACKUP", version 1, form 0, two zero bytes, count (u32)
//   manifest  count x 56 bytes: name (16 bytes, NUL-padded), size (u64), SHA-256 (32)
//   data      the files' bytes one after another, in manifest order
//   checksum  32 bytes  SHA-256 of every byte before it
// The file is exactly that long; names are month file names, each once.
//
// Encrypted form
//   header    88 bytes  "LBBACKUP", version 1, form 1, two zero bytes,
//                       Argon2id: algorithm (u32), opslimit (u64), memlimit (u64), salt (16),
//                       key check (16), secretstream header (24)
//   chunks    XChaCha20-Poly1305 secretstream of a whole plain-form archive, cut into
//             64 KiB pieces (each 17 bytes longer once sealed); the last, possibly empty,
//             carries the final tag; the first has the 88 header bytes as additional data.
// The passphrase gives 64 bytes through Argon2id: the stream key, then a key for the key
// check (BLAKE2b of a fixed text), which tells a wrong passphrase from a damaged archive.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "result.h"

namespace backup {

inline constexpr std::size_t kPlainHeaderBytes = 16;
inline constexpr std::size_t kManifestEntryBytes = 56;
inline constexpr std::size_t kChecksumBytes = 32;
inline constexpr std::size_t kEncryptedHeaderBytes = 88;
inline constexpr std::size_t kChunkBytes = 64 * 1024;  // plaintext of every chunk but the last
inline constexpr std::size_t kSealBytes = 17;          // what sealing adds to a chunk

using Sha256 = std::array<std::uint8_t, 32>;

struct ArchivedFile {
  std::string name;  // "JAN2026.DTA"
  std::vector<std::uint8_t> bytes;
  Sha256 sha256{};
};

struct KeySettings {
  std::uint64_t opslimit = 0;
  std::uint64_t memlimit = 0;
  std::array<std::uint8_t, 16> salt{};
};
// 64 bytes from the passphrase: the stream key and the key-check key.
using KeyMaterial = std::array<std::uint8_t, 64>;

// Gives the key material for an encrypted archive's settings, or fails (no passphrase
// at hand, not enough memory). Called only for an encrypted archive.
using DeriveKey = std::function<tool::Status(const KeySettings&, KeyMaterial&)>;

struct Archive {
  bool encrypted = false;
  std::vector<ArchivedFile> files;
};

// Checks every byte of an archive and gives its files, or what is wrong: damaged
// (truncated, a byte changed, anything that does not add up), a wrong passphrase (the
// key check fails), no key (DeriveKey failed), or refused when the bytes are no
// archive at all (no magic, or a version or form this reader does not know).
tool::Result<Archive> ReadArchive(std::span<const std::uint8_t> bytes, const DeriveKey& deriveKey);

Sha256 Sha256Of(std::span<const std::uint8_t> bytes);

// A plain-form archive of the files in the order given (their sha256 is computed here).
std::vector<std::uint8_t> WritePlainArchive(const std::vector<ArchivedFile>& files);

// Settings for a new encrypted archive with a fresh random salt. Argon2id at
// libsodium's "interactive" limits (2 passes, 64 MiB).
KeySettings NewKeySettings();
// Derives the key material from a passphrase; false when memory runs out.
bool DeriveFromPassphrase(std::span<const char> passphrase, const KeySettings& settings, KeyMaterial& key);
// The plain archive sealed under `key`.
std::vector<std::uint8_t> EncryptArchive(std::span<const std::uint8_t> plain, const KeySettings& settings,
                                         const KeyMaterial& key);

// sodium_init; false when the library cannot start.
bool InitCrypto();

}  // namespace backup
