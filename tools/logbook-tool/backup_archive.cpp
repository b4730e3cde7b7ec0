/*
 * Builds and reads backup archives held in memory. Writing goes in two steps: WritePlainArchive
 * lays out the plain form, and EncryptArchive can then seal those bytes under a key derived from
 * the settings it stores in the clear header. Reading goes the other way: ReadArchive looks at the
 * prefix and picks the reader, and the encrypted reader opens the chunks and hands the result to
 * the plain reader, so both forms pass the same manifest and checksum checks. InitCrypto has to
 * succeed before the rest is used.
 */
#include "backup_archive.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>

#include "month_data.h"

namespace backup {
namespace {

constexpr std::uint8_t kMagic[8] = {'L', 'B', 'B', 'A', 'C', 'K', 'U', 'P'};
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kFormPlain = 0;
constexpr std::uint8_t kFormEncrypted = 1;
constexpr std::size_t kNameBytes = 16;
constexpr char kKeyCheckText[] = "logbook backup key check";
// Settings past these would make reading an archive cost minutes or gigabytes.
constexpr std::uint64_t kMostOps = 16;
constexpr std::uint64_t kMostMemory = crypto_pwhash_MEMLIMIT_SENSITIVE;

// The header offsets are written as plain numbers: 16 opslimit, 24 memlimit, 32 salt, 48 key
// check, 64 stream header, 88 the first chunk. These asserts stop the build if libsodium's sizes
// no longer fit them.
static_assert(crypto_secretstream_xchacha20poly1305_ABYTES == kSealBytes);
static_assert(crypto_secretstream_xchacha20poly1305_HEADERBYTES == 24);
static_assert(crypto_secretstream_xchacha20poly1305_KEYBYTES == 32);
static_assert(crypto_pwhash_SALTBYTES == 16);

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Starts at the highest byte and works down to the lowest: 38 01 gives 1, then 0x138, which is
// 312. It checks no bounds, so callers make sure that at + width lies inside bytes.
std::uint64_t GetLe(std::span<const std::uint8_t> bytes, std::size_t at, int width) {
  std::uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | bytes[at + static_cast<std::size_t>(i)];
  return v;
}

void PutPrefix(std::vector<std::uint8_t>& out, std::uint8_t form) {
  out.insert(out.end(), std::begin(kMagic), std::end(kMagic));
  out.push_back(kVersion);
  out.push_back(form);
  out.push_back(0);
  out.push_back(0);
}

// Truncated, a byte changed, anything that does not add up; no key, a wrong passphrase.
tool::Failure Fail(std::string message) { return tool::Failure{std::move(message)}; }
// No magic, or a version or form this reader does not know: no archive at all.
tool::Failure NotAnArchive(std::string message) { return tool::Failure{std::move(message), true}; }

// Uses the second half of the key material, while the stream uses the first, so the value stored
// in the header is computed without the stream key.
void KeyCheck(const KeyMaterial& key, std::uint8_t out[16]) {
  crypto_generichash(out, 16, reinterpret_cast<const unsigned char*>(kKeyCheckText), sizeof kKeyCheckText - 1,
                     key.data() + 32, 32);
}

tool::Result<Archive> ReadPlain(std::span<const std::uint8_t> bytes) {
  const std::size_t size = bytes.size();
  // An archive of no files is exactly these 48 bytes and is accepted.
  if (size < kPlainHeaderBytes + kChecksumBytes)
    return Fail("the archive is truncated: " + std::to_string(size) + " bytes");
  const std::uint64_t count = GetLe(bytes, 12, 4);
  const std::size_t dataStart = kPlainHeaderBytes + static_cast<std::size_t>(count) * kManifestEntryBytes;
  // Dividing the room by the entry size avoids a product that could overflow: 160 bytes leave 112,
  // room for 2 entries. Once this holds, dataStart is at most checksumAt, so dataRoom below cannot
  // wrap.
  if (count > (size - kPlainHeaderBytes - kChecksumBytes) / kManifestEntryBytes)
    return Fail("the manifest of " + std::to_string(count) + " files runs past the end (truncated?)");

  // The overall checksum first: it answers for every byte, also those of the header,
  // the manifest and the checksum itself.
  const std::size_t checksumAt = size - kChecksumBytes;
  const Sha256 overall = Sha256Of(bytes.first(checksumAt));
  if (std::memcmp(overall.data(), bytes.data() + checksumAt, kChecksumBytes) != 0)
    return Fail("the archive's checksum does not match: it is truncated or a byte has changed");

  Archive archive;
  std::set<std::string> seen;
  std::uint64_t dataBytes = 0;
  const std::uint64_t dataRoom = checksumAt - dataStart;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kPlainHeaderBytes + i * kManifestEntryBytes;
    const auto field = bytes.subspan(at, kNameBytes);
    const std::size_t length = static_cast<std::size_t>(std::find(field.begin(), field.end(), 0) - field.begin());
    const std::string name(reinterpret_cast<const char*>(field.data()), length);
    // Bytes after the first NUL must be zero too, so a name has one spelling. Restore joins the
    // name to a folder path, which is why it must parse as a month name here.
    if (std::any_of(field.begin() + static_cast<std::ptrdiff_t>(length), field.end(), [](auto b) { return b != 0; }) ||
        !tool::ParseMonthName(name))
      return Fail("manifest entry " + std::to_string(i + 1) + " is not a month file name");
    if (!seen.insert(name).second) return Fail("the manifest names " + name + " twice");
    const std::uint64_t fileSize = GetLe(bytes, at + kNameBytes, 8);
    // Compared with what is left, not added up, so a huge size cannot wrap: with 100 bytes of room
    // and 60 taken, 50 fails against 40. dataBytes therefore stays at or below dataRoom.
    if (fileSize > dataRoom - dataBytes)
      return Fail("the manifest's sizes run past the end of the data (at " + name + ")");
    ArchivedFile file;
    file.name = name;
    std::memcpy(file.sha256.data(), bytes.data() + at + kNameBytes + 8, 32);
    const auto content =
        bytes.subspan(dataStart + static_cast<std::size_t>(dataBytes), static_cast<std::size_t>(fileSize));
    if (Sha256Of(content) != file.sha256) return Fail(name + ": the SHA-256 does not match");
    file.bytes.assign(content.begin(), content.end());
    dataBytes += fileSize;
    archive.files.push_back(std::move(file));
  }
  if (dataBytes != dataRoom) return Fail(std::to_string(dataRoom - dataBytes) + " bytes of data belong to no file");
  return archive;
}

tool::Result<Archive> ReadEncrypted(std::span<const std::uint8_t> bytes, const DeriveKey& deriveKey) {
  if (bytes.size() < kEncryptedHeaderBytes)
    return Fail("the archive is truncated: " + std::to_string(bytes.size()) + " bytes");
  if (GetLe(bytes, 12, 4) != crypto_pwhash_ALG_ARGON2ID13) return Fail("the key derivation is not Argon2id (damaged?)");
  KeySettings settings;
  settings.opslimit = GetLe(bytes, 16, 8);
  settings.memlimit = GetLe(bytes, 24, 8);
  std::memcpy(settings.salt.data(), bytes.data() + 32, settings.salt.size());
  // Has to come before deriveKey, which would spend the time and memory asked for. The header is
  // not authenticated until the first chunk is opened.
  if (settings.opslimit < crypto_pwhash_OPSLIMIT_MIN || settings.opslimit > kMostOps ||
      settings.memlimit < crypto_pwhash_MEMLIMIT_MIN || settings.memlimit > kMostMemory)
    return Fail("the key settings are out of range (damaged?)");

  KeyMaterial key{};
  if (tool::Status derived = deriveKey(settings, key); !derived.ok()) return Fail(derived.message());
  std::uint8_t check[16];
  KeyCheck(key, check);
  // Tells a wrong passphrase before the stream is touched. sodium_memcmp takes the same time
  // wherever the bytes differ.
  const bool keyMatches = sodium_memcmp(check, bytes.data() + 48, 16) == 0;
  sodium_memzero(check, sizeof check);
  if (!keyMatches) {
    sodium_memzero(key.data(), key.size());
    return Fail("the passphrase is wrong (or the archive's key settings are damaged)");
  }

  crypto_secretstream_xchacha20poly1305_state state;
  const int started = crypto_secretstream_xchacha20poly1305_init_pull(&state, bytes.data() + 64, key.data());
  sodium_memzero(key.data(), key.size());
  if (started != 0) return Fail("the stream header is damaged");

  // What was decrypted of a damaged archive is not left in freed memory.
  struct Wiped {
    std::vector<std::uint8_t> bytes;
    ~Wiped() {
      if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
    }
  } wiped;
  std::vector<std::uint8_t>& plain = wiped.bytes;
  // Each chunk opens to 17 bytes less than it takes, so plain stays within this reserve and resize
  // does not move it. A move would free a buffer of plaintext that Wiped no longer reaches.
  plain.reserve(bytes.size());
  std::size_t at = kEncryptedHeaderBytes;
  for (std::size_t chunk = 1;; ++chunk) {
    const std::size_t left = bytes.size() - at;
    // Also catches a file cut exactly between chunks: the last whole chunk had no final tag, and
    // nothing is left here.
    if (left < kSealBytes) return Fail("the archive is truncated (in chunk " + std::to_string(chunk) + ")");
    const std::size_t sealed = std::min(left, kChunkBytes + kSealBytes);
    const std::size_t offset = plain.size();
    plain.resize(offset + sealed - kSealBytes);
    unsigned long long length = 0;
    unsigned char tag = 0;
    // The first chunk is opened with the 88 header bytes as additional data, so a header byte
    // changed after sealing makes it fail. The stream state lets chunks open in the order they
    // were sealed and no other.
    if (crypto_secretstream_xchacha20poly1305_pull(&state, plain.data() + offset, &length, &tag, bytes.data() + at,
                                                   sealed, chunk == 1 ? bytes.data() : nullptr,
                                                   chunk == 1 ? kEncryptedHeaderBytes : 0) != 0)
      return Fail("chunk " + std::to_string(chunk) + " is damaged or truncated (at byte " + std::to_string(at) + ")");
    at += sealed;
    const bool final = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
    if (final && at != bytes.size())
      return Fail(std::to_string(bytes.size() - at) + " bytes follow the end of the archive");
    if (final) break;
    if (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE || sealed != kChunkBytes + kSealBytes)
      return Fail("the archive is truncated (after chunk " + std::to_string(chunk) + ")");
  }

  // ReadPlain does not judge the first 12 bytes, so they are checked here; an encrypted form
  // inside another is turned away.
  if (plain.size() < kPlainHeaderBytes || !std::equal(std::begin(kMagic), std::end(kMagic), plain.begin()) ||
      plain[8] != kVersion || plain[9] != kFormPlain || plain[10] != 0 || plain[11] != 0)
    return Fail("the decrypted content is not an archive");
  tool::Result<Archive> archive = ReadPlain(plain);
  if (archive.ok()) archive.value().encrypted = true;
  return archive;
}

}  // namespace

// sodium_init gives 1 when it has already run, which counts as success.
bool InitCrypto() { return sodium_init() >= 0; }

Sha256 Sha256Of(std::span<const std::uint8_t> bytes) {
  Sha256 out;
  crypto_hash_sha256(out.data(), bytes.data(), bytes.size());
  return out;
}

// The order decides the kind of failure. Bytes without the magic, or with an unknown version or
// form, are refused; a known start that is cut short or has nonzero spare bytes is damaged. Backup
// replaces a damaged archive but not a refused file.
tool::Result<Archive> ReadArchive(std::span<const std::uint8_t> bytes, const DeriveKey& deriveKey) {
  if (bytes.size() < sizeof kMagic || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin()))
    return NotAnArchive("not a log book backup archive");
  if (bytes.size() < 12) return Fail("the archive is truncated: " + std::to_string(bytes.size()) + " bytes");
  if (bytes[8] != kVersion)
    return NotAnArchive("archive version " + std::to_string(bytes[8]) + " is not known to this tool");
  if (bytes[10] != 0 || bytes[11] != 0) return Fail("the header is damaged");
  if (bytes[9] == kFormPlain) return ReadPlain(bytes);
  if (bytes[9] == kFormEncrypted) return ReadEncrypted(bytes, deriveKey);
  return NotAnArchive("archive form " + std::to_string(bytes[9]) + " is not known to this tool");
}

std::vector<std::uint8_t> WritePlainArchive(const std::vector<ArchivedFile>& files) {
  std::vector<std::uint8_t> out;
  // The exact final size, so out is allocated once: two files of 1000 bytes give 16 + 112 + 32 +
  // 2000 = 2160.
  std::size_t total = kPlainHeaderBytes + files.size() * kManifestEntryBytes + kChecksumBytes;
  for (const ArchivedFile& file : files) total += file.bytes.size();
  out.reserve(total);
  PutPrefix(out, kFormPlain);
  PutU32(out, static_cast<std::uint32_t>(files.size()));
  for (const ArchivedFile& file : files) {
    std::uint8_t name[kNameBytes] = {};
    // Copies without a terminator; the zeroed array gives the padding, 5 bytes for JAN2026.DTA. A
    // name beyond 16 bytes is cut to fit.
    std::memcpy(name, file.name.data(), std::min(file.name.size(), kNameBytes));
    out.insert(out.end(), std::begin(name), std::end(name));
    PutU64(out, file.bytes.size());
    const Sha256 sha = Sha256Of(file.bytes);
    out.insert(out.end(), sha.begin(), sha.end());
  }
  for (const ArchivedFile& file : files) out.insert(out.end(), file.bytes.begin(), file.bytes.end());
  const Sha256 overall = Sha256Of(out);
  out.insert(out.end(), overall.begin(), overall.end());
  return out;
}

KeySettings NewKeySettings() {
  KeySettings settings;
  settings.opslimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
  settings.memlimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
  // A fresh salt makes the same passphrase give another key for each archive.
  randombytes_buf(settings.salt.data(), settings.salt.size());
  return settings;
}

bool DeriveFromPassphrase(std::span<const char> passphrase, const KeySettings& settings, KeyMaterial& key) {
  return crypto_pwhash(key.data(), key.size(), passphrase.data(), passphrase.size(), settings.salt.data(),
                       settings.opslimit, static_cast<std::size_t>(settings.memlimit),
                       crypto_pwhash_ALG_ARGON2ID13) == 0;
}

// key must have been derived from these same settings: they go into the header unchecked, and a
// reader derives its key from them.
std::vector<std::uint8_t> EncryptArchive(std::span<const std::uint8_t> plain, const KeySettings& settings,
                                         const KeyMaterial& key) {
  std::vector<std::uint8_t> out;
  out.reserve(kEncryptedHeaderBytes + plain.size() + (plain.size() / kChunkBytes + 1) * kSealBytes);
  PutPrefix(out, kFormEncrypted);
  PutU32(out, crypto_pwhash_ALG_ARGON2ID13);
  PutU64(out, settings.opslimit);
  PutU64(out, settings.memlimit);
  out.insert(out.end(), settings.salt.begin(), settings.salt.end());
  std::uint8_t check[16];
  KeyCheck(key, check);
  out.insert(out.end(), std::begin(check), std::end(check));
  crypto_secretstream_xchacha20poly1305_state state;
  std::uint8_t header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
  crypto_secretstream_xchacha20poly1305_init_push(&state, header, key.data());
  out.insert(out.end(), std::begin(header), std::end(header));
  std::array<std::uint8_t, kEncryptedHeaderBytes> sealedHeader;
  // out holds exactly the 88 header bytes here, 12 + 4 + 8 + 8 + 16 + 16 + 24. Appending anything
  // more before this line would overrun the array.
  std::copy(out.begin(), out.end(), sealedHeader.begin());

  std::size_t at = 0;
  for (bool first = true;; first = false) {
    const std::size_t n = std::min(kChunkBytes, plain.size() - at);
    // A full chunk is never the last. Content of exactly 65536 bytes gives one full chunk and then
    // an empty one of 17 bytes with the final tag; empty content gives just the empty one.
    const bool last = at + n == plain.size() && n < kChunkBytes;
    const std::size_t offset = out.size();
    out.resize(offset + n + kSealBytes);
    crypto_secretstream_xchacha20poly1305_push(
        &state, out.data() + offset, nullptr, plain.data() + at, n, first ? sealedHeader.data() : nullptr,
        first ? kEncryptedHeaderBytes : 0,
        last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    at += n;
    if (last) break;
  }
  return out;
}

}  // namespace backup
