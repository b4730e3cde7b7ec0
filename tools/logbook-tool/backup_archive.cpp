/*
 * Writes and reads backup archives of month files, plain or sealed under a passphrase. A plain
 * archive is a header, a manifest, the files' bytes run together and a SHA-256 over all before it;
 * the encrypted form wraps that same byte stream in authenticated chunks behind its own header.
 * ReadArchive looks at the first 12 bytes and picks ReadPlain or ReadEncrypted, and both feed one
 * PlainReader, which checks the structure and hands pieces to the caller's callback. ArchiveWriter
 * goes the other way, through a Sealer when there is a key, and needs Begin, then Data for the
 * files in manifest order, then End.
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
// A shorter name is filled up with zero bytes. With the 8-byte size and the 32-byte SHA-256 after
// it, a manifest entry takes 16 + 8 + 32 = 56 bytes.
constexpr std::size_t kNameBytes = 16;
constexpr char kKeyCheckText[] = "logbook backup key check";
// Settings past these would make reading an archive cost minutes or gigabytes.
constexpr std::uint64_t kMostOps = 16;
constexpr std::uint64_t kMostMemory = crypto_pwhash_MEMLIMIT_SENSITIVE;
// Three letters and four digits name no more months than this; a manifest that claims
// more is damaged, and is not kept in memory on its word.
constexpr std::uint64_t kMostFiles = 12 * 10000;
// The pieces a plain archive is read in.
constexpr std::size_t kReadBytes = 64 * 1024;

// The offsets in the encrypted header and the split of the key are written out as numbers further
// down, so a library with other sizes has to stop the build rather than shift the format.
static_assert(crypto_secretstream_xchacha20poly1305_ABYTES == kSealBytes);
static_assert(crypto_secretstream_xchacha20poly1305_HEADERBYTES == 24);
static_assert(crypto_secretstream_xchacha20poly1305_KEYBYTES == 32);
static_assert(crypto_pwhash_SALTBYTES == 16);

// Numbers are stored lowest byte first whatever the machine's own order: 258 becomes 2, 1, 0, 0.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Goes from the highest byte down, so the bytes 1, 2, 0, 0 give 2 * 256 + 1 = 513. The caller
// makes sure that at + width stays within bytes; nothing is checked here.
std::uint64_t GetLe(std::span<const std::uint8_t> bytes, std::size_t at, int width) {
  std::uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | bytes[at + static_cast<std::size_t>(i)];
  return v;
}

// Both forms open with these 12 bytes: 8 of magic, version, form and two zeros. ReadArchive can
// therefore choose the reader before it knows anything else.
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

// The key material has two halves: the first 32 bytes key the stream, the 32 from here on key this
// hash. The result can stand openly in the header to tell a wrong passphrase at once, without
// using the stream's half. The -1 leaves out the text's closing zero byte.
void KeyCheck(const KeyMaterial& key, std::uint8_t out[16]) {
  crypto_generichash(out, 16, reinterpret_cast<const unsigned char*>(kKeyCheckText), sizeof kKeyCheckText - 1,
                     key.data() + 32, 32);
}

// Reads exactly into.size() bytes at offset, or fails as a truncated archive.
tool::Status ReadFully(const Source& source, std::uint64_t offset, std::span<std::uint8_t> into) {
  std::size_t done = 0;
  // A source may give fewer bytes than asked for, so this goes on until the span is full. Zero
  // bytes means the source has ended, and must fail here or the loop would never finish.
  while (done < into.size()) {
    tool::Result<std::size_t> n = source.read(offset + done, into.subspan(done));
    if (!n.ok()) return Fail("cannot read it: " + n.message());
    if (n.value() == 0) return Fail("the archive is truncated (it shrank while it was read)");
    done += n.value();
  }
  return {};
}

// What was decrypted, or read on its way to a month, is not left in freed memory.
struct WipedBuffer {
  // Keep the size it was made with: growing the vector would move the content and free the old
  // block unwiped.
  std::vector<std::uint8_t> bytes;
  explicit WipedBuffer(std::size_t size) : bytes(size) {}
  ~WipedBuffer() { sodium_memzero(bytes.data(), bytes.size()); }
};

// Takes a plain-form archive piece by piece, in whatever pieces it comes.
class PlainReader {
 public:
  // `total`: the archive's length when it is known beforehand (0: not known).
  PlainReader(const FileData& data, std::uint64_t total) : data_(data), total_(total) {
    // file_ is not set up here, since BeginFile starts it anew for each file.
    crypto_hash_sha256_init(&overall_);
  }

  // Piece borders need not match the archive's parts. With one file of 10 bytes, a first piece of
  // 100 gives 16 to the header, 56 to the entry and 10 to the file; the last 18 wait in pending_
  // for the other 14 bytes of the checksum. After a failure the reader is half way through a step
  // and must not be fed again.
  tool::Status Feed(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      if (stage_ == Stage::Done) return Fail(std::to_string(bytes.size()) + " bytes follow the archive's checksum");
      // File bytes are passed on without being gathered, so a month need not fit in memory. left_
      // is above zero in this stage, because BeginFile enters it only for a file that has bytes.
      if (stage_ == Stage::Data) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left_, bytes.size()));
        const auto piece = bytes.first(n);
        crypto_hash_sha256_update(&overall_, piece.data(), n);
        crypto_hash_sha256_update(&file_, piece.data(), n);
        // A piece goes out before its file's SHA-256 can be compared, so the receiver must not
        // count a file as good until the whole read has succeeded.
        if (data_)
          if (tool::Status given = data_(index_, piece); !given.ok()) return given;
        left_ -= n;
        bytes = bytes.subspan(n);
        if (left_ == 0)
          if (tool::Status ended = EndFile(); !ended.ok()) return ended;
        continue;
      }
      // The header, a manifest entry or the checksum: gathered whole first.
      const std::size_t want = stage_ == Stage::Header     ? kPlainHeaderBytes
                               : stage_ == Stage::Manifest ? kManifestEntryBytes
                                                           : kChecksumBytes;
      // pending_ is shorter than want here, as it is emptied each time it fills up; so n is at
      // least 1 and the loop moves on.
      const std::size_t n = std::min(want - pending_.size(), bytes.size());
      pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
      bytes = bytes.subspan(n);
      if (pending_.size() < want) continue;
      tool::Status taken = stage_ == Stage::Header     ? TakeHeader()
                           : stage_ == Stage::Manifest ? TakeEntry()
                                                       : TakeChecksum();
      // The Take methods read pending_, so it is emptied only after them. They have also moved
      // stage_ on by now, and the next round works out a new want.
      pending_.clear();
      if (!taken.ok()) return taken;
    }
    return {};
  }

  // Running out of bytes is no error to Feed, which may yet get more; only here does an archive
  // that stopped early show. The manifest is given out only once the checksum has matched.
  tool::Result<Manifest> Finish() {
    if (stage_ != Stage::Done) {
      const char* where = stage_ == Stage::Header     ? "header"
                          : stage_ == Stage::Manifest ? "manifest"
                          : stage_ == Stage::Data     ? "data"
                                                      : "checksum";
      return Fail(std::string("the archive is truncated (in its ") + where + ")");
    }
    return manifest_;
  }

 private:
  enum class Stage { Header, Manifest, Data, Checksum, Done };

  tool::Status TakeHeader() {
    crypto_hash_sha256_update(&overall_, pending_.data(), pending_.size());
    // In an encrypted archive this is the header inside the seal, which nothing has looked at
    // before; ReadArchive saw only the outer one.
    if (!std::equal(std::begin(kMagic), std::end(kMagic), pending_.begin()) || pending_[8] != kVersion ||
        pending_[9] != kFormPlain || pending_[10] != 0 || pending_[11] != 0)
      return Fail("the decrypted content is not an archive");
    count_ = GetLe(pending_, 12, 4);
    // Checked before the reserve below, which would otherwise ask for memory for up to four
    // billion entries on the word of four bytes.
    if (count_ > kMostFiles)
      return Fail("the manifest claims " + std::to_string(count_) + " files, more than there are month names");
    manifest_.files.reserve(static_cast<std::size_t>(count_));
    return NextAfterManifestEntry();
  }

  tool::Status TakeEntry() {
    crypto_hash_sha256_update(&overall_, pending_.data(), pending_.size());
    const std::size_t i = manifest_.files.size();
    const auto field = std::span<const std::uint8_t>(pending_).first(kNameBytes);
    // A name that fills all 16 bytes has no zero in it; find then returns the end and the length
    // is 16.
    const std::size_t length = static_cast<std::size_t>(std::find(field.begin(), field.end(), 0) - field.begin());
    const std::string name(reinterpret_cast<const char*>(field.data()), length);
    const std::optional<tool::MonthName> month = tool::ParseMonthName(name);
    // Bytes after the first zero must be zero too, so that a name can be stored in one way only.
    if (std::any_of(field.begin() + static_cast<std::ptrdiff_t>(length), field.end(), [](auto b) { return b != 0; }) ||
        !month)
      return Fail("manifest entry " + std::to_string(i + 1) + " is not a month file name");
    // The log book finds a month whatever the case of its name: two such names are one month.
    if (!seen_.insert(month->canonical).second) return Fail("the manifest names " + month->canonical + " twice");
    Entry entry;
    entry.name = name;
    entry.size = GetLe(pending_, kNameBytes, 8);
    std::memcpy(entry.sha256.data(), pending_.data() + kNameBytes + 8, 32);
    if (entry.size > kLargestFileBytes)
      return Fail(name + " is " + std::to_string(entry.size) + " bytes long in the manifest, more than " +
                  std::to_string(kLargestFileBytes));
    dataBytes_ += entry.size;
    manifest_.files.push_back(std::move(entry));
    return NextAfterManifestEntry();
  }

  // Also called straight after the header, so that a manifest of no files goes on to the checksum
  // without waiting for an entry.
  tool::Status NextAfterManifestEntry() {
    if (manifest_.files.size() < count_) {
      stage_ = Stage::Manifest;
      return {};
    }
    if (total_ != 0) {
      // Two files of 5 and 3 bytes make an archive of 16 + 112 + 8 + 32 = 168 bytes, which leaves
      // room for 8. The subtraction relies on ReadPlain having checked that the entries fit;
      // otherwise it would wrap around. Without a known total, wrong sizes show later, as a bad
      // checksum, a truncated archive or bytes left over.
      const std::uint64_t room = total_ - kPlainHeaderBytes - count_ * kManifestEntryBytes - kChecksumBytes;
      if (dataBytes_ > room) return Fail("the manifest's sizes run past the end of the data");
      if (dataBytes_ < room) return Fail(std::to_string(room - dataBytes_) + " bytes of data belong to no file");
    }
    index_ = 0;
    return BeginFile();
  }

  // Skips ahead past empty files, which have no piece to end them.
  tool::Status BeginFile() {
    while (index_ < manifest_.files.size()) {
      crypto_hash_sha256_init(&file_);
      left_ = manifest_.files[index_].size;
      // Each file is announced with an empty piece before its bytes, so the receiver hears of
      // empty files as well.
      if (data_)
        if (tool::Status given = data_(index_, {}); !given.ok()) return given;
      if (left_ != 0) {
        stage_ = Stage::Data;
        return {};
      }
      // An empty file is still checked: its entry must hold the SHA-256 of no bytes.
      if (tool::Status checked = CheckFile(); !checked.ok()) return checked;
      ++index_;
    }
    stage_ = Stage::Checksum;
    return {};
  }

  tool::Status CheckFile() {
    Sha256 sha;
    // Taking the result uses up file_; BeginFile has to set it up again before the next file's
    // bytes.
    crypto_hash_sha256_final(&file_, sha.data());
    if (sha != manifest_.files[index_].sha256)
      return Fail(manifest_.files[index_].name + ": the SHA-256 does not match");
    return {};
  }

  tool::Status EndFile() {
    if (tool::Status checked = CheckFile(); !checked.ok()) return checked;
    ++index_;
    return BeginFile();
  }

  tool::Status TakeChecksum() {
    Sha256 sha;
    // The stored checksum covers what comes before it, so unlike the other parts it is not added
    // to overall_.
    crypto_hash_sha256_final(&overall_, sha.data());
    if (std::memcmp(sha.data(), pending_.data(), kChecksumBytes) != 0)
      return Fail("the archive's checksum does not match: it is truncated or a byte has changed");
    stage_ = Stage::Done;
    return {};
  }

  // Held by reference: the callback must outlive the reader. It may be empty, and then the archive
  // is only checked.
  const FileData& data_;
  const std::uint64_t total_;
  Stage stage_ = Stage::Header;
  // The part being gathered: header, one manifest entry or the checksum.
  std::vector<std::uint8_t> pending_;
  crypto_hash_sha256_state overall_{}, file_{};
  // count_ is the number of files the header claims, dataBytes_ the sum of their sizes in the
  // manifest, left_ what is still to come of the current file.
  std::uint64_t count_ = 0, dataBytes_ = 0, left_ = 0;
  std::size_t index_ = 0;
  std::set<std::string> seen_;
  Manifest manifest_;
};

tool::Result<Manifest> ReadPlain(const Source& source, const FileData& data) {
  const std::uint64_t size = source.size;
  if (size < kPlainHeaderBytes + kChecksumBytes)
    return Fail("the archive is truncated: " + std::to_string(size) + " bytes");
  std::array<std::uint8_t, kPlainHeaderBytes> header{};
  if (tool::Status read = ReadFully(source, 0, header); !read.ok()) return read.failure();
  const std::uint64_t count = GetLe(header, 12, 4);
  // Divides rather than multiplies to see what fits. In 200 bytes, (200 - 16 - 32) / 56 allows 2
  // entries. The size check above keeps the subtraction from going below zero.
  if (count > (size - kPlainHeaderBytes - kChecksumBytes) / kManifestEntryBytes)
    return Fail("the manifest of " + std::to_string(count) + " files runs past the end (truncated?)");

  // The overall checksum first: it answers for every byte, also those of the header,
  // the manifest and the checksum itself, before any file's bytes are handed out.
  const std::uint64_t checksumAt = size - kChecksumBytes;
  std::vector<std::uint8_t> buffer(kReadBytes);
  crypto_hash_sha256_state overall;
  crypto_hash_sha256_init(&overall);
  for (std::uint64_t at = 0; at < checksumAt;) {
    const auto piece =
        std::span(buffer).first(static_cast<std::size_t>(std::min<std::uint64_t>(kReadBytes, checksumAt - at)));
    if (tool::Status read = ReadFully(source, at, piece); !read.ok()) return read.failure();
    crypto_hash_sha256_update(&overall, piece.data(), piece.size());
    at += piece.size();
  }
  Sha256 sum, stored;
  crypto_hash_sha256_final(&overall, sum.data());
  if (tool::Status read = ReadFully(source, checksumAt, stored); !read.ok()) return read.failure();
  if (sum != stored) return Fail("the archive's checksum does not match: it is truncated or a byte has changed");

  // The second pass starts again at byte 0 and includes the checksum. The reader hashes it all
  // once more, so a source that changed after the first pass does not end in success.
  PlainReader reader(data, size);
  for (std::uint64_t at = 0; at < size;) {
    const auto piece =
        std::span(buffer).first(static_cast<std::size_t>(std::min<std::uint64_t>(kReadBytes, size - at)));
    if (tool::Status read = ReadFully(source, at, piece); !read.ok()) return read.failure();
    if (tool::Status fed = reader.Feed(piece); !fed.ok()) return fed.failure();
    at += piece.size();
  }
  return reader.Finish();
}

tool::Result<Manifest> ReadEncrypted(const Source& source, const DeriveKey& deriveKey, const FileData& data) {
  const std::uint64_t size = source.size;
  if (size < kEncryptedHeaderBytes) return Fail("the archive is truncated: " + std::to_string(size) + " bytes");
  std::array<std::uint8_t, kEncryptedHeaderBytes> header{};
  if (tool::Status read = ReadFully(source, 0, header); !read.ok()) return read.failure();
  if (GetLe(header, 12, 4) != crypto_pwhash_ALG_ARGON2ID13)
    return Fail("the key derivation is not Argon2id (damaged?)");
  // Layout from byte 12: algorithm 4, opslimit 8, memlimit 8, salt 16 at 32, key check 16 at 48,
  // stream header 24 at 64, which makes 88 bytes.
  KeySettings settings;
  settings.opslimit = GetLe(header, 16, 8);
  settings.memlimit = GetLe(header, 24, 8);
  std::memcpy(settings.salt.data(), header.data() + 32, settings.salt.size());
  // Must come before deriveKey, which spends the time and memory these numbers ask for. Nothing
  // has vouched for the header yet; that happens with the first chunk.
  if (settings.opslimit < crypto_pwhash_OPSLIMIT_MIN || settings.opslimit > kMostOps ||
      settings.memlimit < crypto_pwhash_MEMLIMIT_MIN || settings.memlimit > kMostMemory)
    return Fail("the key settings are out of range (damaged?)");

  KeyMaterial key{};
  if (tool::Status derived = deriveKey(settings, key); !derived.ok()) return Fail(derived.message());
  std::uint8_t check[16];
  KeyCheck(key, check);
  // Compared in constant time, so how long it takes does not tell how many bytes agree.
  const bool keyMatches = sodium_memcmp(check, header.data() + 48, 16) == 0;
  sodium_memzero(check, sizeof check);
  if (!keyMatches) {
    sodium_memzero(key.data(), key.size());
    return Fail("the passphrase is wrong (or the archive's key settings are damaged)");
  }

  crypto_secretstream_xchacha20poly1305_state state;
  const int started = crypto_secretstream_xchacha20poly1305_init_pull(&state, header.data() + 64, key.data());
  // The stream state now holds what it needs, so the key is wiped before the result is looked at,
  // on success and failure alike.
  sodium_memzero(key.data(), key.size());
  if (started != 0) return Fail("the stream header is damaged");

  WipedBuffer plain(kChunkBytes);
  std::vector<std::uint8_t> sealedPiece(kChunkBytes + kSealBytes);
  // The length of the decrypted content is not known beforehand, hence 0.
  PlainReader reader(data, 0);
  std::uint64_t at = kEncryptedHeaderBytes;
  for (std::size_t chunk = 1;; ++chunk) {
    const std::uint64_t left = size - at;
    // Even an empty chunk carries its 17 bytes of seal. An archive cut exactly between two chunks
    // ends up here with nothing left, because no final chunk was seen.
    if (left < kSealBytes) return Fail("the archive is truncated (in chunk " + std::to_string(chunk) + ")");
    const std::size_t sealed = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunkBytes + kSealBytes));
    if (tool::Status read = ReadFully(source, at, std::span(sealedPiece).first(sealed)); !read.ok())
      return read.failure();
    unsigned long long length = 0;
    unsigned char tag = 0;
    // The first chunk also vouches for the whole header as additional data, so a changed header
    // byte fails here if no earlier check caught it. Later chunks pass none, and the stream itself
    // ties them to their order.
    if (crypto_secretstream_xchacha20poly1305_pull(&state, plain.bytes.data(), &length, &tag, sealedPiece.data(),
                                                   sealed, chunk == 1 ? header.data() : nullptr,
                                                   chunk == 1 ? kEncryptedHeaderBytes : 0) != 0)
      return Fail("chunk " + std::to_string(chunk) + " is damaged or truncated (at byte " + std::to_string(at) + ")");
    at += sealed;
    const bool final = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
    if (final && at != size) return Fail(std::to_string(size - at) + " bytes follow the end of the archive");
    // A chunk that is not the last must be full and carry the ordinary tag; the other tags of the
    // stream are never written by Sealer.
    if (!final && (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE || sealed != kChunkBytes + kSealBytes))
      return Fail("the archive is truncated (after chunk " + std::to_string(chunk) + ")");
    if (tool::Status fed = reader.Feed(std::span(plain.bytes).first(static_cast<std::size_t>(length))); !fed.ok())
      return fed.failure();
    if (final) break;
  }
  // The final tag only ends the stream. The content must also have reached its own checksum, or
  // Finish calls it truncated.
  tool::Result<Manifest> manifest = reader.Finish();
  if (manifest.ok()) manifest.value().encrypted = true;
  return manifest;
}

// Seals a plain archive's bytes as they come, one 64 KiB chunk at a time.
class Sealer {
 public:
  // Builds the whole header but sends nothing; Begin does that, where a failing sink can be
  // reported. The key must be the one derived from these settings, since a reader derives it again
  // from the header. Only the stream state made from it is kept.
  Sealer(Sink sink, const KeySettings& settings, const KeyMaterial& key) : sink_(std::move(sink)) {
    PutPrefix(header_, kFormEncrypted);
    PutU32(header_, crypto_pwhash_ALG_ARGON2ID13);
    PutU64(header_, settings.opslimit);
    PutU64(header_, settings.memlimit);
    header_.insert(header_.end(), settings.salt.begin(), settings.salt.end());
    std::uint8_t check[16];
    KeyCheck(key, check);
    header_.insert(header_.end(), std::begin(check), std::end(check));
    std::uint8_t streamHeader[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
    crypto_secretstream_xchacha20poly1305_init_push(&state_, streamHeader, key.data());
    header_.insert(header_.end(), std::begin(streamHeader), std::end(streamHeader));
  }
  ~Sealer() { sodium_memzero(&state_, sizeof state_); }

  tool::Status Begin() { return sink_(header_); }

  tool::Status Data(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      // filled_ is below kChunkBytes here, because Push sets it back to 0 when a chunk is full. A
      // piece larger than a chunk is thus split over several rounds.
      const std::size_t n = std::min(kChunkBytes - filled_, bytes.size());
      std::memcpy(pending_.bytes.data() + filled_, bytes.data(), n);
      filled_ += n;
      bytes = bytes.subspan(n);
      // A full chunk goes at once: when the archive ends there, an empty final one follows.
      if (filled_ == kChunkBytes)
        if (tool::Status pushed = Push(crypto_secretstream_xchacha20poly1305_TAG_MESSAGE); !pushed.ok()) return pushed;
    }
    return {};
  }

  // To be called once, and also when nothing is pending: without a final chunk a reader takes the
  // archive for truncated.
  tool::Status End() { return Push(crypto_secretstream_xchacha20poly1305_TAG_FINAL); }

 private:
  tool::Status Push(unsigned char tag) {
    // Takes header_ as additional data with the first chunk, in the same 88 bytes that
    // ReadEncrypted passes; any difference would make chunk 1 unreadable. The output length is not
    // asked for, as it is the input plus 17: 10 pending bytes become 27.
    crypto_secretstream_xchacha20poly1305_push(&state_, sealed_.data(), nullptr, pending_.bytes.data(), filled_,
                                               first_ ? header_.data() : nullptr, first_ ? kEncryptedHeaderBytes : 0,
                                               tag);
    first_ = false;
    const std::size_t n = filled_ + kSealBytes;
    filled_ = 0;
    return sink_(std::span(sealed_).first(n));
  }

  Sink sink_;
  std::vector<std::uint8_t> header_;
  crypto_secretstream_xchacha20poly1305_state state_{};
  WipedBuffer pending_{kChunkBytes};
  std::vector<std::uint8_t> sealed_ = std::vector<std::uint8_t>(kChunkBytes + kSealBytes);
  std::size_t filled_ = 0;
  bool first_ = true;
};

}  // namespace

// sodium_init gives 1 when it has already run, so that counts as success too. Call this before
// anything else here that uses libsodium.
bool InitCrypto() { return sodium_init() >= 0; }

Sha256 Sha256Of(std::span<const std::uint8_t> bytes) {
  Sha256 out;
  crypto_hash_sha256(out.data(), bytes.data(), bytes.size());
  return out;
}

// The source only looks at the bytes and does not copy them, so they must stay alive and unmoved
// for as long as it is used.
Source MemorySource(std::span<const std::uint8_t> bytes) {
  Source source;
  source.size = bytes.size();
  source.read = [bytes](std::uint64_t offset, std::span<std::uint8_t> into) -> tool::Result<std::size_t> {
    // Zero is how a source says it has ended. The test also keeps the subtraction below from
    // wrapping.
    if (offset >= bytes.size()) return std::size_t{0};
    const std::size_t n = std::min<std::size_t>(into.size(), bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(into.data(), bytes.data() + offset, n);
    return n;
  };
  return source;
}

// Accepts fewer than 12 bytes: under 8, or with another magic, it is no archive; from 8 to 11 with
// the right magic, it is a truncated one. The two zero bytes after the form are left to
// ReadArchive.
tool::Status CheckArchivePrefix(std::span<const std::uint8_t> first) {
  if (first.size() < sizeof kMagic || !std::equal(std::begin(kMagic), std::end(kMagic), first.begin()))
    return NotAnArchive("not a log book backup archive");
  if (first.size() < 12) return Fail("the archive is truncated: " + std::to_string(first.size()) + " bytes");
  if (first[8] != kVersion)
    return NotAnArchive("archive version " + std::to_string(first[8]) + " is not known to this tool");
  if (first[9] != kFormPlain && first[9] != kFormEncrypted)
    return NotAnArchive("archive form " + std::to_string(first[9]) + " is not known to this tool");
  return {};
}

tool::Result<Manifest> ReadArchive(const Source& source, const DeriveKey& deriveKey, const FileData& data) {
  std::array<std::uint8_t, 12> prefix{};
  // A source shorter than 12 bytes is read as far as it goes, so that CheckArchivePrefix can say
  // what is wrong with it. Once that passes, all 12 bytes are there.
  const std::size_t have = static_cast<std::size_t>(std::min<std::uint64_t>(source.size, prefix.size()));
  if (tool::Status read = ReadFully(source, 0, std::span(prefix).first(have)); !read.ok()) return read.failure();
  if (tool::Status known = CheckArchivePrefix(std::span(prefix).first(have)); !known.ok()) return known.failure();
  if (prefix[10] != 0 || prefix[11] != 0) return Fail("the header is damaged");
  if (prefix[9] == kFormPlain) return ReadPlain(source, data);
  return ReadEncrypted(source, deriveKey, data);
}

struct ArchiveWriter::State {
  Sink sink;
  std::vector<Entry> files;
  // Null for a plain archive. When set, it holds its own sink and output goes through it.
  std::unique_ptr<Sealer> sealer;
  crypto_hash_sha256_state overall{};
  std::uint64_t expected = 0, given = 0;

  // Hashes before sealing, so the checksum inside an encrypted archive is the one its plain form
  // would have.
  tool::Status Out(std::span<const std::uint8_t> bytes) {
    crypto_hash_sha256_update(&overall, bytes.data(), bytes.size());
    return sealer ? sealer->Data(bytes) : sink(bytes);
  }
};

ArchiveWriter::ArchiveWriter(Sink sink, std::vector<Entry> files) : state_(std::make_unique<State>()) {
  state_->sink = std::move(sink);
  state_->files = std::move(files);
}

ArchiveWriter::ArchiveWriter(Sink sink, std::vector<Entry> files, const KeySettings& settings, const KeyMaterial& key)
    : ArchiveWriter(sink, std::move(files)) {
  // The other constructor got a copy of the sink, so it can still be moved from here.
  state_->sealer = std::make_unique<Sealer>(std::move(sink), settings, key);
}

ArchiveWriter::~ArchiveWriter() = default;

// Call once, before Data. The encrypted header goes out first and is not part of the overall hash,
// which starts with the plain header.
tool::Status ArchiveWriter::Begin() {
  State& s = *state_;
  if (s.sealer)
    if (tool::Status begun = s.sealer->Begin(); !begun.ok()) return begun;
  crypto_hash_sha256_init(&s.overall);
  std::vector<std::uint8_t> head;
  head.reserve(kPlainHeaderBytes + s.files.size() * kManifestEntryBytes);
  PutPrefix(head, kFormPlain);
  PutU32(head, static_cast<std::uint32_t>(s.files.size()));
  for (const Entry& file : s.files) {
    std::uint8_t name[kNameBytes] = {};
    // Up to 16 bytes of the name are kept, the rest of the field stays zero; TakeEntry reads it
    // back by looking for the first zero.
    std::memcpy(name, file.name.data(), std::min(file.name.size(), kNameBytes));
    head.insert(head.end(), std::begin(name), std::end(name));
    PutU64(head, file.size);
    head.insert(head.end(), file.sha256.begin(), file.sha256.end());
    s.expected += file.size;
  }
  return s.Out(head);
}

// Files follow one another in manifest order with nothing between them, in pieces of any size.
// Only the total is counted here: a file out of its place would show on reading, as a SHA-256 that
// does not match.
tool::Status ArchiveWriter::Data(std::span<const std::uint8_t> bytes) {
  state_->given += bytes.size();
  return state_->Out(bytes);
}

tool::Status ArchiveWriter::End() {
  State& s = *state_;
  // Fails before the checksum or a final chunk is written, so what has already gone to the sink
  // does not read as a complete archive.
  if (s.given != s.expected)
    return tool::Failure{"the month files gave " + std::to_string(s.given) + " bytes, the manifest " +
                         std::to_string(s.expected)};
  Sha256 sum;
  crypto_hash_sha256_final(&s.overall, sum.data());
  if (s.sealer) {
    // The sum goes straight to the sealer or the sink and not through Out, whose hash has just
    // been finished.
    if (tool::Status sealed = s.sealer->Data(sum); !sealed.ok()) return sealed;
    return s.sealer->End();
  }
  return s.sink(sum);
}

KeySettings NewKeySettings() {
  KeySettings settings;
  settings.opslimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
  settings.memlimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
  // A new salt each time gives the same passphrase a different key in each archive. The limits set
  // above lie within the range that ReadEncrypted accepts.
  randombytes_buf(settings.salt.data(), settings.salt.size());
  return settings;
}

// Fills both halves of the key in one derivation, and must get the same settings on writing and
// reading to give the same key. False usually means that the memory asked for could not be had.
bool DeriveFromPassphrase(std::span<const char> passphrase, const KeySettings& settings, KeyMaterial& key) {
  return crypto_pwhash(key.data(), key.size(), passphrase.data(), passphrase.size(), settings.salt.data(),
                       settings.opslimit, static_cast<std::size_t>(settings.memlimit),
                       crypto_pwhash_ALG_ARGON2ID13) == 0;
}

tool::Result<Archive> ReadArchive(std::span<const std::uint8_t> bytes, const DeriveKey& deriveKey) {
  Archive archive;
  tool::Result<Manifest> manifest =
      ReadArchive(MemorySource(bytes), deriveKey, [&](std::size_t index, std::span<const std::uint8_t> piece) {
        // The pieces come in file order, and the empty one that announces a file makes its slot
        // even when no bytes follow.
        if (index >= archive.files.size()) archive.files.resize(index + 1);
        archive.files[index].bytes.insert(archive.files[index].bytes.end(), piece.begin(), piece.end());
        return tool::Status{};
      });
  // Files gathered so far are dropped on a failure, so the caller never gets part of an archive.
  if (!manifest.ok()) return manifest.failure();
  archive.encrypted = manifest.value().encrypted;
  archive.files.resize(manifest.value().files.size());
  for (std::size_t i = 0; i < archive.files.size(); ++i) {
    archive.files[i].name = manifest.value().files[i].name;
    archive.files[i].sha256 = manifest.value().files[i].sha256;
  }
  return archive;
}

std::vector<std::uint8_t> WritePlainArchive(const std::vector<ArchivedFile>& files) {
  std::vector<Entry> entries;
  for (const ArchivedFile& file : files) entries.push_back({file.name, file.bytes.size(), Sha256Of(file.bytes)});
  std::vector<std::uint8_t> out;
  ArchiveWriter writer(
      [&](std::span<const std::uint8_t> bytes) {
        out.insert(out.end(), bytes.begin(), bytes.end());
        return tool::Status{};
      },
      std::move(entries));
  (void)writer.Begin();
  for (const ArchivedFile& file : files) (void)writer.Data(file.bytes);
  (void)writer.End();
  return out;
}

std::vector<std::uint8_t> EncryptArchive(std::span<const std::uint8_t> plain, const KeySettings& settings,
                                         const KeyMaterial& key) {
  std::vector<std::uint8_t> out;
  // The content is sealed as it is, without a look at whether it is a plain archive; a reader
  // would refuse anything else. 100 bytes come out as 88 + 100 + 17 = 205.
  Sealer sealer(
      [&](std::span<const std::uint8_t> bytes) {
        out.insert(out.end(), bytes.begin(), bytes.end());
        return tool::Status{};
      },
      settings, key);
  (void)sealer.Begin();
  (void)sealer.Data(plain);
  (void)sealer.End();
  return out;
}

}  // namespace backup
