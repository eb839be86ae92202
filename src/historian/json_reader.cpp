// SPDX-License-Identifier: MIT
#include "historian/json_reader.h"

#include <charconv>
#include <cmath>

namespace {

// The stations nest two deep (the alarm list); a little room beyond, and no stack to exhaust.
constexpr int kDeepest = 8;

// Thrown by Reader::Fail to leave any depth of recursion at once; ReadJson catches it, so it does
// not reach callers.
struct Failure {
  std::string reason;
};

// A recursive-descent parser over one text, used for a single Document call. Its methods share the
// cursor at_, which never passes the end of json_; the length checks rely on that. It holds only a
// view, so the text must outlive it.
class Reader {
 public:
  explicit Reader(std::string_view json) : json_(json) {}

  JsonValue Document() {
    JsonValue value = Value(0);
    Blanks();
    if (at_ != json_.size()) Fail("text after the JSON value");
    return value;
  }

 private:
  // Reports the cursor's present position, so at_ must stand at the fault when this is called.
  [[noreturn]] void Fail(const std::string& what) {
    throw Failure{what + " at byte " + std::to_string(at_)};
  }

  void Blanks() {
    while (at_ < json_.size() &&
           (json_[at_] == ' ' || json_[at_] == '\t' || json_[at_] == '\n' || json_[at_] == '\r')) {
      ++at_;
    }
  }

  // Skips blanks even when the character is not there, so a failed Take may still move the cursor.
  bool Take(char c) {
    Blanks();
    if (at_ < json_.size() && json_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  void Expect(char c) {
    if (!Take(c)) Fail(std::string("\"") + c + "\" expected");
  }

  // Skips no blanks, which String needs for the second half of a surrogate pair. It matches a
  // prefix only: in "trueish" the rest is refused by whoever reads on, as a missing comma or
  // bracket or as text after the value.
  bool Word(std::string_view word) {
    if (json_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  JsonValue Value(int depth) {
    // The outermost value has depth 0, so depth 8 still passes and a value at depth 9 is refused.
    // Checked before anything is read, which bounds the recursion.
    if (depth > kDeepest) Fail("JSON nested too deep");
    Blanks();
    if (at_ >= json_.size()) Fail("a value expected");
    JsonValue value;
    const char c = json_[at_];
    if (c == '{') {
      ++at_;
      value.type = JsonValue::Type::Object;
      // The empty object has to be handled here, as the loop insists on a name. That also refuses
      // a trailing comma.
      if (Take('}')) return value;
      do {
        Blanks();
        if (at_ >= json_.size() || json_[at_] != '"') Fail("a member name expected");
        std::string key = String();
        Expect(':');
        // A repeated name is kept as a further member; Member then finds the first.
        value.members.push_back(JsonMember{std::move(key), Value(depth + 1)});
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      ++at_;
      value.type = JsonValue::Type::Array;
      if (Take(']')) return value;
      do {
        value.items.push_back(Value(depth + 1));
      } while (Take(','));
      Expect(']');
    } else if (c == '"') {
      value.type = JsonValue::Type::String;
      value.text = String();
    } else if (Word("true") || Word("false")) {
      value.type = JsonValue::Type::Bool;
      // c still holds the first letter, though Word has moved the cursor past the literal.
      value.boolean = c == 't';
    } else if (Word("null")) {
      value.type = JsonValue::Type::Null;
    } else {
      // Whatever starts like no other value ends up here, so stray text, or "]" after a trailing
      // comma, is refused as no number.
      value.type = JsonValue::Type::Number;
      value.number = Number();
    }
    return value;
  }

  // Walks the JSON grammar first and converts afterwards, because from_chars alone would accept
  // forms JSON forbids, such as "01" or "inf".
  double Number() {
    const std::size_t start = at_;
    if (at_ < json_.size() && json_[at_] == '-') ++at_;
    const std::size_t digits = at_;
    while (at_ < json_.size() && IsDigit(json_[at_])) ++at_;
    // "0", "-0" and "0.5" have one digit here and pass; "01" has two with a leading zero and
    // fails, as does a lone "-".
    if (at_ == digits || (json_[digits] == '0' && at_ - digits > 1)) Fail("no JSON number");
    if (at_ < json_.size() && json_[at_] == '.') {
      const std::size_t fraction = ++at_;
      while (at_ < json_.size() && IsDigit(json_[at_])) ++at_;
      if (at_ == fraction) Fail("no JSON number");
    }
    if (at_ < json_.size() && (json_[at_] == 'e' || json_[at_] == 'E')) {
      ++at_;
      if (at_ < json_.size() && (json_[at_] == '+' || json_[at_] == '-')) ++at_;
      const std::size_t exponent = at_;
      while (at_ < json_.size() && IsDigit(json_[at_])) ++at_;
      if (at_ == exponent) Fail("no JSON number");
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(json_.data() + start, json_.data() + at_, value);
    // 1e999 is well formed but fits no double, so it is refused here.
    if (ec != std::errc{} || !std::isfinite(value)) Fail("a number out of range");
    return value;
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  unsigned Hex4() {
    if (json_.size() - at_ < 4) Fail("a short \\u escape");
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = json_[at_++];
      code <<= 4;
      if (h >= '0' && h <= '9') {
        code |= static_cast<unsigned>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        code |= static_cast<unsigned>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        code |= static_cast<unsigned>(h - 'A' + 10);
      } else {
        Fail("a bad \\u escape");
      }
    }
    return code;
  }

  // Spreads the code over one to four bytes, six bits in each following byte: U+20AC becomes E2 82
  // AC. The caller has already ruled out lone surrogates.
  static void PutUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // Expects the cursor on the opening quote and leaves it after the closing one. Plain bytes are
  // copied unchecked and the finished text is tested as a whole.
  std::string String() {
    ++at_;  // the opening quote
    std::string out;
    const std::size_t start = at_;
    while (true) {
      if (at_ >= json_.size()) Fail("a string without its closing quote");
      const char c = json_[at_];
      if (c == '"') break;
      // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
      // text would be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) Fail("a control character in a string");
      if (c != '\\') {
        out += c;
        ++at_;
        continue;
      }
      if (++at_ >= json_.size()) Fail("a string without its closing quote");
      const char e = json_[at_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned code = Hex4();
          if (code >= 0xD800 && code < 0xDC00) {
            if (!Word("\\u")) Fail("a lone surrogate");
            const unsigned low = Hex4();
            if (low < 0xDC00 || low >= 0xE000) Fail("a lone surrogate");
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code < 0xE000) {
            Fail("a lone surrogate");
          }
          if (code == 0) Fail("a NUL in a string");
          PutUtf8(out, code);
          break;
        }
        default:
          Fail("a bad escape in a string");
      }
    }
    ++at_;
    if (!IsCleanUtf8(out)) {
      // Goes back to the string's first byte, so the reason points to its start and not past its
      // end.
      at_ = start;
      Fail("a string that is no UTF-8");
    }
    return out;
  }

  std::string_view json_;
  std::size_t at_ = 0;
};

}  // namespace

// Searches in order. The pointer leads into this value and is good only while it lives unchanged.
const JsonValue* JsonValue::Member(std::string_view key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

// Sets `refusal` only on failure; a caller should go by the returned optional.
std::optional<JsonValue> ReadJson(std::string_view json, std::string& refusal) {
  try {
    return Reader(json).Document();
  } catch (const Failure& failure) {
    refusal = failure.reason;
    return std::nullopt;
  }
}

// Takes the length from each lead byte, gathers the bits of the following bytes and then checks
// the resulting code.
bool IsCleanUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c == 0) return false;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int more = 0;
    unsigned code = 0;
    if ((c & 0xE0) == 0xC0) {
      more = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    // A lead byte asking for two more with only one behind it has end - p = 2, which is refused
    // before p[2] would be read.
    if (end - p <= more) return false;
    for (int i = 1; i <= more; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and what lies past U+10FFFF are no UTF-8.
    static constexpr unsigned kLeast[] = {0, 0x80, 0x800, 0x10000};
    // C0 AF, for example, decodes to 0x2F, below the 0x80 that two bytes must at least reach.
    if (code < kLeast[more] || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) return false;
    p += more + 1;
  }
  return true;
}
