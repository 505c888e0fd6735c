#include "files/search.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "marrow/core/common/paths.hpp"
#include "marrow/core/toolchain/toolchain_rules.hpp"
#include "marrow/core/common/utf8.hpp"
#include "platform/fs.hpp"

namespace marrow::backend::files {
namespace {

using platform::OsError;

// ---- collecting ---------------------------------------------------------------------------

struct FolderId {
  dev_t dev;
  ino_t ino;
  bool operator==(const FolderId&) const = default;
};

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool extensionWanted(std::string_view name, const std::vector<std::string>& extensions) {
  const auto ext = core::fileExtension(name);
  if (!ext || !core::isValidUtf8(*ext)) return false;
  const std::string lower = core::asciiLower(*ext);
  return std::find(extensions.begin(), extensions.end(), lower) != extensions.end();
}

class Collector {
 public:
  Collector(const std::string& root, const std::vector<std::string>& extensions)
      : root_(root), extensions_(extensions) {}

  std::vector<std::string> files;

  void walkRoot() {
    Fd dir{::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0) fail("");
    struct stat st {};
    if (::fstat(dir.fd, &st) != 0) fail("");
    ancestors_.push_back({st.st_dev, st.st_ino});
    std::string rel;
    walk(dir.fd, rel);
  }

 private:
  [[noreturn]] void fail(const std::string& rel) const {
    const int err = errno;
    std::string path = root_;
    if (!rel.empty()) {
      if (path.empty() || path.back() != '/') path.push_back('/');
      path += rel;
      if (path.back() == '/') path.pop_back();
    }
    throw CommandError(path + ": " + platform::osErrorMessage(err));
  }

  // Takes ownership of `fd`, an open folder whose path relative to the root is `rel`.
  void walk(int fd, std::string& rel) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      const int err = errno;
      ::close(fd);
      errno = err;
      fail(rel);
    }
    struct Closer {
      DIR* d;
      ~Closer() { ::closedir(d); }
    } closer{dir};

    const std::size_t base = rel.size();
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (!entry) {
        if (errno != 0) fail(rel);
        break;
      }
      const char* name = entry->d_name;
      // Hidden entries are never searched: version control, editor state, check shadows.
      if (name[0] == '.') continue;
      const std::string_view nameView(name);

      unsigned char type = entry->d_type;
      if (type == DT_LNK || type == DT_UNKNOWN) {
        struct stat st {};
        if (::fstatat(fd, name, &st, 0) != 0) {
          if (errno == ENOENT || errno == ELOOP) continue;  // a dangling or looping link
          rel.append(nameView);
          fail(rel);
        }
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
      }

      if (type == DT_REG) {
        if (extensionWanted(nameView, extensions_)) {
          rel.append(nameView);
          files.push_back(rel);
          rel.resize(base);
        }
      } else if (type == DT_DIR) {
        rel.append(nameView);
        const int child = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (child < 0) fail(rel);
        struct stat st {};
        if (::fstat(child, &st) != 0) {
          const int err = errno;
          ::close(child);
          errno = err;
          fail(rel);
        }
        const FolderId id{st.st_dev, st.st_ino};
        // A link back to a folder on the current path would make the walk endless.
        if (std::find(ancestors_.begin(), ancestors_.end(), id) != ancestors_.end()) {
          ::close(child);
        } else {
          rel.push_back('/');
          ancestors_.push_back(id);
          walk(child, rel);
          ancestors_.pop_back();
        }
        rel.resize(base);
      }
    }
  }

  const std::string& root_;
  const std::vector<std::string>& extensions_;
  std::vector<FolderId> ancestors_;
};


// ---- UTF-8 --------------------------------------------------------------------------------

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

std::uint64_t load64(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Decodes the character at `i` of valid UTF-8 and advances `i` past it.
char32_t decodeAt(const char* data, std::size_t& i) {
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  const unsigned char b0 = s[i];
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  if (b0 < 0xE0) {
    const char32_t c = (char32_t(b0 & 0x1F) << 6) | (s[i + 1] & 0x3F);
    i += 2;
    return c;
  }
  if (b0 < 0xF0) {
    const char32_t c = (char32_t(b0 & 0x0F) << 12) | (char32_t(s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
    i += 3;
    return c;
  }
  const char32_t c = (char32_t(b0 & 0x07) << 18) | (char32_t(s[i + 1] & 0x3F) << 12) |
                     (char32_t(s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
  i += 4;
  return c;
}

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::uint32_t charCount(const char* data, std::size_t n) {
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < n; ++i) count += !isContinuation(data[i]);
  return count;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The line as the panel shows it: trailing white space (Unicode's) removed, then cut to its
// first 400 characters.
std::string displayText(const char* line, std::size_t n) {
  std::size_t end = n;
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && isContinuation(line[start])) --start;
    std::size_t i = start;
    if (!u_isUWhiteSpace(static_cast<UChar32>(decodeAt(line, i)))) break;
    end = start;
  }
  std::size_t i = 0, chars = 0;
  while (i < end && chars < kSearchMaxTextChars) {
    ++i;
    while (i < end && isContinuation(line[i])) ++i;
    ++chars;
  }
  return std::string(line, i);
}

// ---- case-insensitive matching ------------------------------------------------------------

// Two characters are equal ignoring case when their full lower-case mappings (ICU's, root
// locale, one character at a time) are equal. Each distinct mapping gets a key so that the
// comparison is one integer compare: a single-character mapping is its own code point, the
// few longer ones (İ becomes i and a combining dot) get numbers above the Unicode range.
class LowerCaseKeys {
 public:
  struct Entry {
    std::string utf8;  // the mapping
    std::uint32_t key;
  };

  const Entry& entry(char32_t c) {
    auto it = cache_.find(c);
    if (it != cache_.end()) return it->second;
    UChar src[2];
    int32_t srcLen = 0;
    U16_APPEND_UNSAFE(src, srcLen, static_cast<UChar32>(c));
    UChar dst[16];
    UErrorCode err = U_ZERO_ERROR;
    const int32_t len = u_strToLower(dst, 16, src, srcLen, "", &err);
    Entry e;
    std::u32string mapped;
    if (U_FAILURE(err) || len <= 0) {
      mapped.push_back(c);
    } else {
      for (int32_t k = 0; k < len;) {
        UChar32 cp;
        U16_NEXT(dst, k, len, cp);
        mapped.push_back(static_cast<char32_t>(cp));
      }
    }
    for (char32_t m : mapped) appendUtf8(e.utf8, m);
    if (mapped.size() == 1) {
      e.key = mapped[0];
    } else {
      auto [multi, inserted] = multiKeys_.try_emplace(e.utf8, 0x110000u + static_cast<std::uint32_t>(multiKeys_.size()));
      e.key = multi->second;
    }
    return cache_.emplace(c, std::move(e)).first->second;
  }

  std::uint32_t key(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return entry(c).key;
  }

 private:
  std::unordered_map<char32_t, Entry> cache_;
  std::unordered_map<std::string, std::uint32_t> multiKeys_;
};

// Lower-cases ASCII eight bytes at a time: every byte must be below 0x80.
std::uint64_t lowerAscii8(std::uint64_t x) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  const std::uint64_t geA = x + ones * (0x80 - 'A');
  const std::uint64_t gtZ = x + ones * (0x80 - 'Z' - 1);
  const std::uint64_t upper = geA & ~gtZ & kHighBits;
  return x | (upper >> 2);
}

// The text with every character replaced by its lower-case mapping, checking on the way that
// it is valid UTF-8 (false when it is not). Equal characters keep equal mappings, so every
// true match is found again in this text; what is found there is then confirmed character by
// character on the original line.
bool lowerText(const char* data, std::size_t n, LowerCaseKeys& keys, std::string& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  if (out.size() < n + n / 2 + 16) out.resize(n + n / 2 + 16);
  std::size_t o = 0;
  std::size_t i = 0;
  while (i < n) {
    if (o + 16 > out.size()) out.resize(out.size() * 2);
    if (i + 8 <= n) {
      const std::uint64_t w = load64(data + i);
      const std::uint64_t high = w & kHighBits;
      // Lower-cases the ASCII bytes before the first other one; whatever is stored past them
      // is overwritten next.
      const std::uint64_t l = lowerAscii8(w & ~((high >> 7) * 0xFF));
      std::memcpy(out.data() + o, &l, 8);
      if (high == 0) {
        o += 8;
        i += 8;
        continue;
      }
      const std::size_t ascii = static_cast<std::size_t>(std::countr_zero(high)) / 8;
      o += ascii;
      i += ascii;
    } else if (s[i] < 0x80) {
      const unsigned char b = s[i++];
      out[o++] = static_cast<char>((b >= 'A' && b <= 'Z') ? b + 32 : b);
      continue;
    }
    if (core::validSequenceLength(std::string_view(data, n), i) == 0) return false;
    const auto& entry = keys.entry(decodeAt(data, i));
    if (o + entry.utf8.size() + 16 > out.size()) out.resize(out.size() * 2 + entry.utf8.size());
    std::memcpy(out.data() + o, entry.utf8.data(), entry.utf8.size());
    o += entry.utf8.size();
  }
  out.resize(o);
  return true;
}

// ---- one file -----------------------------------------------------------------------------

struct LineHit {
  std::uint32_t column = 0;
  std::uint32_t count = 0;
};

class FileSearcher {
 public:
  FileSearcher(const std::string& query, bool matchCase)
      : query_(query), matchCase_(matchCase), queryChars_(charCount(query.data(), query.size())) {
    if (!matchCase_) {
      std::size_t i = 0;
      while (i < query.size()) queryKeys_.push_back(keys_.key(decodeAt(query.data(), i)));
      lowerText(query.data(), query.size(), keys_, loweredQuery_);  // a JSON string is valid
      // Failure function for the character-wise confirmation (linear even for long queries).
      fail_.assign(queryKeys_.size(), 0);
      for (std::size_t k = 1, j = 0; k < queryKeys_.size(); ++k) {
        while (j > 0 && queryKeys_[k] != queryKeys_[j]) j = fail_[j - 1];
        if (queryKeys_[k] == queryKeys_[j]) ++j;
        fail_[k] = j;
      }
    }
  }

  // False when the text is not valid UTF-8 and so is not searched.
  bool prepare(const char* data, std::size_t n) {
    if (matchCase_) return core::isValidUtf8(std::string_view(data, n));
    lowered_.resize(lowered_.capacity());
    return lowerText(data, n, keys_, lowered_);
  }

  // Records the matching lines of the text last prepared into `file`; answers false when the
  // per-file cap cut the file short.
  bool search(const char* data, std::size_t n, SearchFile& file) {
    const char* hay = data;
    std::size_t hayLen = n;
    std::string_view needle = query_;
    if (!matchCase_) {
      hay = lowered_.data();
      hayLen = lowered_.size();
      needle = loweredQuery_;
    }

    std::size_t pos = 0;         // where the next search in `hay` starts
    std::size_t hayLine = 0;     // start of line `lineNo` in `hay`
    std::size_t origLine = 0;    // start of the same line in `data`
    std::uint32_t lineNo = 1;
    while (pos < hayLen) {
      const void* found = ::memmem(hay + pos, hayLen - pos, needle.data(), needle.size());
      if (!found) break;
      const std::size_t hit = static_cast<const char*>(found) - hay;
      // Move to the line that holds the hit, in both texts.
      while (const void* nl = std::memchr(hay + hayLine, '\n', hit - hayLine)) {
        hayLine = static_cast<const char*>(nl) - hay + 1;
        if (!matchCase_) origLine = static_cast<const char*>(std::memchr(data + origLine, '\n', n - origLine)) - data + 1;
        ++lineNo;
      }
      if (matchCase_) origLine = hayLine;
      const void* hayNl = std::memchr(hay + hit, '\n', hayLen - hit);
      const std::size_t hayEnd = hayNl ? static_cast<const char*>(hayNl) - hay : hayLen;
      const void* origNl = std::memchr(data + origLine, '\n', n - origLine);
      const std::size_t origEnd = origNl ? static_cast<const char*>(origNl) - data : n;
      std::size_t contentEnd = origEnd;
      if (contentEnd > origLine && data[contentEnd - 1] == '\r') --contentEnd;

      LineHit lineHit;
      if (matchCase_) {
        if (hit + needle.size() <= contentEnd) lineHit = countExact(data, origLine, contentEnd, hit);
      } else {
        lineHit = countIgnoringCase(data + origLine, contentEnd - origLine);
      }
      if (lineHit.count > 0) {
        if (file.matches.size() >= kSearchMaxLinesPerFile) return false;
        file.matches.push_back({lineNo, lineHit.column, queryChars_, lineHit.count,
                                displayText(data + origLine, contentEnd - origLine)});
      }
      if (!hayNl) break;
      pos = hayEnd + 1;
      hayLine = pos;
      origLine = origEnd + 1;
      ++lineNo;
    }
    return true;
  }

 private:
  // Byte comparison is character comparison for valid UTF-8, and the leftmost byte match is
  // the leftmost character match, so memmem gives the character-wise answer.
  LineHit countExact(const char* data, std::size_t lineStart, std::size_t lineEnd, std::size_t first) const {
    LineHit h;
    h.column = charCount(data + lineStart, first - lineStart) + 1;
    h.count = 1;
    std::size_t p = first + query_.size();
    while (p + query_.size() <= lineEnd) {
      const void* m = ::memmem(data + p, lineEnd - p, query_.data(), query_.size());
      if (!m) break;
      ++h.count;
      p = static_cast<const char*>(m) - data + query_.size();
    }
    return h;
  }

  LineHit countIgnoringCase(const char* line, std::size_t n) {
    lineKeys_.clear();
    for (std::size_t i = 0; i < n;) lineKeys_.push_back(keys_.key(decodeAt(line, i)));
    LineHit h;
    const std::size_t m = queryKeys_.size();
    std::size_t j = 0;
    for (std::size_t i = 0; i < lineKeys_.size(); ++i) {
      while (j > 0 && lineKeys_[i] != queryKeys_[j]) j = fail_[j - 1];
      if (lineKeys_[i] == queryKeys_[j]) ++j;
      if (j == m) {
        if (h.count == 0) h.column = static_cast<std::uint32_t>(i + 2 - m);
        ++h.count;
        j = 0;  // matches do not overlap: start afresh just past this one
      }
    }
    return h;
  }

  const std::string& query_;
  bool matchCase_;
  std::uint32_t queryChars_;
  LowerCaseKeys keys_;
  std::vector<std::uint32_t> queryKeys_;
  std::vector<std::size_t> fail_;
  std::string loweredQuery_;
  std::string lowered_;
  std::vector<std::uint32_t> lineKeys_;
};

// Reads a regular file of at most the size limit into `buffer`; false to skip it.
bool readSearchable(const std::string& path, std::unique_ptr<char[]>& buffer, std::size_t& size) {
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return false;
  struct stat st {};
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (static_cast<std::uint64_t>(st.st_size) > kSearchMaxFileBytes) return false;
  constexpr std::size_t capacity = kSearchMaxFileBytes + 1;
  if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(capacity);
  size = 0;
  while (size < capacity) {
    const ssize_t got = ::read(file.fd, buffer.get() + size, capacity - size);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  return size <= kSearchMaxFileBytes;  // a file that grew past the limit is skipped too
}

std::vector<std::string> normaliseExtensions(const std::vector<std::string>& extensions) {
  std::vector<std::string> out;
  for (const std::string& e : extensions) {
    std::string_view v = e;
    while (!v.empty() && v.front() == '.') v.remove_prefix(1);
    std::string lower = core::asciiLower(v);
    if (std::find(out.begin(), out.end(), lower) == out.end()) out.push_back(std::move(lower));
  }
  return out;
}

std::string displayPath(const std::string& rel) {
  std::string out = core::toLossyUtf8(rel);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace

std::vector<std::string> collectSearchFiles(const std::string& folder,
                                            const std::vector<std::string>& extensions) {
  Collector collector(folder, extensions);
  collector.walkRoot();
  std::sort(collector.files.begin(), collector.files.end(), [](const std::string& a, const std::string& b) { return core::pathComponentLess(a, b); });
  return std::move(collector.files);
}

SearchResult searchProjectFiles(const std::string& projectPath, const std::string& query,
                                bool matchCase, const std::vector<std::string>& extensions) {
  const std::string folder = platform::parentPath(projectPath);
  if (folder.empty()) throw CommandError("Project has no parent folder");
  SearchResult result;
  if (query.empty()) return result;

  const std::vector<std::string> files = collectSearchFiles(folder, normaliseExtensions(extensions));
  FileSearcher searcher(query, matchCase);
  std::unique_ptr<char[]> buffer;
  std::string path = folder;
  if (path.back() != '/') path.push_back('/');
  const std::size_t base = path.size();
  for (const std::string& rel : files) {
    path.resize(base);
    path += rel;
    std::size_t size = 0;
    if (!readSearchable(path, buffer, size) || !searcher.prepare(buffer.get(), size)) continue;
    SearchFile file;
    if (!searcher.search(buffer.get(), size, file)) result.truncated = true;
    if (file.matches.empty()) continue;
    result.total += static_cast<std::uint32_t>(file.matches.size());
    file.path = displayPath(rel);
    result.files.push_back(std::move(file));
    if (result.total >= kSearchMaxTotalLines) {
      result.truncated = true;
      break;
    }
  }
  return result;
}

Json searchResultJson(const SearchResult& result) {
  Json files = Json::array();
  for (const SearchFile& f : result.files) {
    Json matches = Json::array();
    for (const SearchMatch& m : f.matches) {
      Json j = Json::object();
      j["line"] = m.line;
      j["column"] = m.column;
      j["length"] = m.length;
      j["count"] = m.count;
      j["text"] = m.text;
      matches.push_back(std::move(j));
    }
    Json file = Json::object();
    file["path"] = f.path;
    file["matches"] = std::move(matches);
    files.push_back(std::move(file));
  }
  Json out = Json::object();
  out["files"] = std::move(files);
  out["total"] = result.total;
  out["truncated"] = result.truncated;
  return out;
}

void registerSearchCommands(CommandTable& table) {
  table.add("search_project_files", [](const Args& a) {
    const std::string projectPath = a.string("projectPath");
    const std::string query = a.string("query");
    const bool matchCase = a.boolean("matchCase");
    const std::vector<std::string> extensions = a.strings("extensions");
    return searchResultJson(searchProjectFiles(projectPath, query, matchCase, extensions));
  });
}

}  // namespace marrow::backend::files
