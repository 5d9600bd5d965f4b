// Reader for a plug-in's res/ folder.
#include "host_resource.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "files.h"

namespace host {

namespace {

namespace fs = std::filesystem;

// Thrown inside the parsers, turned into the error text at the public boundary.
struct Failure {
  // The complete message as the caller will see it, location included. Nothing is added to it
  // after the throw.
  std::string message;
};

// For problems that concern a whole file or folder and so have no line to name.
[[noreturn]] void failFile(const std::string& path, const std::string& reason) {
  throw Failure{path + ": " + reason};
}

[[noreturn]] void failAt(const std::string& path, int line, const std::string& reason) {
  throw Failure{path + ":" + std::to_string(line) + ": " + reason};
}

// Turns the bool-and-error style of readRegularFile into a Failure. The error text is thrown as
// received, without a path put in front as failFile would do.
std::string readFile(const std::string& path) {
  std::string data, error;
  if (!readRegularFile(path, data, error)) throw Failure{error};
  return data;
}

// ---- Tokens ----------------------------------------------------------------------------------
enum class Tok { End, Ident, Number, String, Punct };

// A default-built Token has type End, which also serves as the mark for "not present" where a
// token is optional, as with the name of a StrTable.
struct Token {
  Tok type = Tok::End;
  std::string text;  // strings unescaped
  int line = 1;
};

// Wording for "got ..." in error messages. A string is named only by its type, so a long text does
// not end up in the message.
std::string describe(const Token& t) {
  switch (t.type) {
    case Tok::End: return "end of file";
    case Tok::String: return "a string";
    case Tok::Number: return "number " + t.text;
    default: return "'" + t.text + "'";
  }
}

// The cast matters: std::isalpha and std::isalnum are undefined for negative values, which a plain
// char can have for bytes from 0x80 up, such as those of UTF-8 text.
bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One lexer for headers, string tables, descriptions and dialogs. In headers, lines starting with
// '#' are preprocessor lines and skipped.
class Lexer {
 public:
  // Takes the whole source at once. The path is kept only for error messages, and no token is
  // scanned until the first peek().
  Lexer(std::string path, std::string source, bool directives)
      : path_(std::move(path)), src_(std::move(source)), directives_(directives) {
    // With fewer than three bytes the comparison is simply unequal, so an empty source is fine
    // here.
    if (src_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;  // UTF-8 byte order mark
  }

  const std::string& path() const { return path_; }
  // Line of the token last taken by next(), or 1 before the first one. It is used to report
  // something missing, since the token after the gap may stand many lines further down.
  int lastLine() const { return last_; }

  [[noreturn]] void fail(int line, const std::string& reason) const { failAt(path_, line, reason); }

  // Scans at most one token ahead and keeps it until next() takes it. The reference points at that
  // single slot and is overwritten by the next scan, so copy what must outlive it. A scan can
  // throw on bad input, so even the tests built on peek() can fail.
  const Token& peek() {
    if (!have_) {
      ahead_ = scan();
      have_ = true;
    }
    return ahead_;
  }
  // Returns a copy, which stays usable while parsing goes on. At the end of the source the
  // position no longer moves, so further calls keep giving End.
  Token next() {
    peek();
    have_ = false;
    last_ = ahead_.line;
    return ahead_;
  }
  bool atEnd() { return peek().type == Tok::End; }
  // Looking at text[0] needs no length check, because scan() gives a Punct token exactly one
  // character.
  bool isPunct(char c) {
    const Token& t = peek();
    return t.type == Tok::Punct && t.text[0] == c;
  }
  bool isIdent() { return peek().type == Tok::Ident; }
  // A key is a symbol or a number. A fraction such as 1.5 passes here too and is refused later,
  // when toInt() converts it.
  bool isKey() { return peek().type == Tok::Ident || peek().type == Tok::Number; }
  bool accept(char c) {
    if (!isPunct(c)) return false;
    next();
    return true;
  }
  // A missing token is reported on the line of what came before it.
  int expect(char c, const std::string& after) {
    if (!isPunct(c)) fail(last_, std::string("expected '") + c + "' after " + after);
    // The line goes back to the caller, which for a '{' hands it to closes() so that an unclosed
    // block can be reported where it began.
    return next().line;
  }
  // Called after the outermost '}', so a second block or stray text in the same file is an error
  // and not silently ignored.
  void expectEnd(const std::string& what) {
    if (!atEnd()) fail(peek().line, "unexpected " + describe(peek()) + " after the end of " + what);
  }
  // Inside a block opened on line `open`: true at its '}', which is consumed.
  bool closes(int open) {
    // Testing for the end first is what makes the "while (!closes(open))" loops stop on a
    // truncated file. The error names the line of the opening brace, as the end of the file would
    // tell the reader little.
    if (atEnd()) fail(open, "'{' is not closed before the end of the file");
    return accept('}');
  }

 private:
  Token scan() {
    skipSpace();
    // A token follows on this line, so a '#' after it must not pass for a preprocessor line. Only
    // the next newline sets the flag again.
    lineStart_ = false;
    Token t;
    // Taken after the blanks and comments are skipped, so it is the line the token itself starts
    // on.
    t.line = line_;
    if (pos_ >= src_.size()) return t;
    char c = src_[pos_];
    if (isIdentStart(c)) {
      size_t b = pos_;
      while (pos_ < src_.size() && isIdentChar(src_[pos_])) ++pos_;
      t.type = Tok::Ident;
      t.text = src_.substr(b, pos_ - b);
      return t;
    }
    // A sign or a dot begins a number only if a digit follows in the right place: -5, .5 and -.5
    // do, while a lone '-' falls through to the unexpected-character error. A leading '+' is not
    // accepted.
    if (isDigit(c) || ((c == '-' || c == '.') && startsNumber(pos_ + (c == '-' ? 1 : 0)))) return number();
    if (c == '"') return string();
    if (std::strchr("{};,=", c)) {
      ++pos_;
      t.type = Tok::Punct;
      t.text = std::string(1, c);
      return t;
    }
    // A byte that cannot be printed is shown by its value, so a control byte of 1 appears as 0x01
    // and does not garble the message.
    char shown[16];
    if (std::isprint(static_cast<unsigned char>(c)))
      std::snprintf(shown, sizeof shown, "'%c'", c);
    else
      std::snprintf(shown, sizeof shown, "0x%02X", static_cast<unsigned char>(c));
    fail(line_, std::string("unexpected character ") + shown);
  }

  // `i` is the position after a possible sign. It must hold a digit, or a dot with a digit right
  // behind it.
  bool startsNumber(size_t i) const {
    if (i >= src_.size()) return false;
    if (isDigit(src_[i])) return true;
    return src_[i] == '.' && i + 1 < src_.size() && isDigit(src_[i + 1]);
  }

  // Runs over blanks, comments and, in headers, preprocessor lines until something else comes up,
  // keeping line_ and lineStart_ in step. A line comment or '#' line stops short of its newline,
  // so the newline branch still counts it.
  void skipSpace() {
    while (pos_ < src_.size()) {
      char c = src_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
        lineStart_ = true;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '/') {
        while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
      } else if (c == '/' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '*') {
        int start = line_;
        size_t end = src_.find("*/", pos_ + 2);
        if (end == std::string::npos) fail(start, "unterminated comment");
        // The jump to the end of the comment bypasses the newline branch, so its newlines are
        // counted here. Without this, later errors would name lines that are too low.
        line_ += static_cast<int>(std::count(src_.begin() + pos_, src_.begin() + end, '\n'));
        pos_ = end + 2;
        // After a block comment the line no longer counts as blank, so a '#' behind it is not
        // skipped and is reported as an unexpected character.
        lineStart_ = false;
      } else if (c == '#' && directives_ && lineStart_) {
        while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  // Only finds where the number ends and keeps its spelling. Conversion is left to the users of
  // the token: toInt() for IDs and values, strtod in checkRanges() for limits.
  Token number() {
    Token t;
    t.type = Tok::Number;
    t.line = line_;
    size_t b = pos_;
    if (src_[pos_] == '-') ++pos_;
    while (pos_ < src_.size() && isDigit(src_[pos_])) ++pos_;
    if (pos_ < src_.size() && src_[pos_] == '.') {
      ++pos_;
      while (pos_ < src_.size() && isDigit(src_[pos_])) ++pos_;
    }
    if (pos_ < src_.size() && (src_[pos_] == 'e' || src_[pos_] == 'E')) {
      // The exponent is tried on a copy of the position and taken only if a digit follows. In "1e"
      // the 'e' therefore stays unread and the check below rejects the word.
      size_t e = pos_ + 1;
      if (e < src_.size() && (src_[e] == '+' || src_[e] == '-')) ++e;
      if (e < src_.size() && isDigit(src_[e])) {
        pos_ = e;
        while (pos_ < src_.size() && isDigit(src_[pos_])) ++pos_;
      }
    }
    // A number must not run into letters or another dot. For 1.2.3 the scan stops after 1.2, then
    // the loop collects the rest so the message can quote all of "1.2.3". Hexadecimal such as 0x10
    // is refused in the same way.
    if (pos_ < src_.size() && (isIdentChar(src_[pos_]) || src_[pos_] == '.')) {
      size_t e = pos_;
      while (e < src_.size() && (isIdentChar(src_[e]) || src_[e] == '.')) ++e;
      fail(line_, "malformed number '" + src_.substr(b, e - b) + "'");
    }
    t.text = src_.substr(b, pos_ - b);
    return t;
  }

  // Reads a quoted text and stores it without quotes and with its escapes replaced. It must close
  // on the line it opens on, so line_ does not change here.
  Token string() {
    Token t;
    t.type = Tok::String;
    t.line = line_;
    ++pos_;
    for (;;) {
      if (pos_ >= src_.size() || src_[pos_] == '\n') fail(t.line, "unterminated string");
      char c = src_[pos_++];
      if (c == '"') break;
      if (c != '\\') {
        t.text += c;
        continue;
      }
      // A backslash as the last character of a line or file must be caught before the read below,
      // which would otherwise take the newline as the escaped character or go past the end.
      if (pos_ >= src_.size() || src_[pos_] == '\n') fail(t.line, "unterminated string");
      char e = src_[pos_++];
      if (e == '"' || e == '\\')
        t.text += e;
      else if (e == 'n')
        t.text += '\n';
      else
        fail(line_, std::string("bad escape '\\") + e + "' in string (only \\\", \\\\ and \\n)");
    }
    return t;
  }

  std::string path_, src_;
  bool directives_;
  size_t pos_ = 0;
  int line_ = 1;
  bool lineStart_ = true;  // nothing but blanks since the last newline
  // True while ahead_ holds a token that was scanned but not yet taken.
  bool have_ = false;
  Token ahead_;
  int last_ = 1;
};

// Groups nest at most this deep (the DIALOG or CONTAINER counted), so that reading them
// recurses safely; real layouts use a handful of levels.
const int kMaxNesting = 64;

// `depth` is the number of levels already around the new group, the outermost block included. A
// group directly in the DIALOG or CONTAINER comes with 1, and one that would be level 65 comes
// with 64 and fails.
void checkNesting(Lexer& lx, const Token& at, int depth) {
  if (depth >= kMaxNesting)
    lx.fail(at.line, "groups nested too deeply (at most " + std::to_string(kMaxNesting) + " levels)");
}

// Converts a Number token to int or fails on its line. Any dot or exponent is refused by its
// spelling, so 1e3 and 2.0 fail although their values are whole.
int toInt(Lexer& lx, const Token& t) {
  const std::string& s = t.text;
  if (s.find_first_of(".eE") != std::string::npos) lx.fail(t.line, "expected a whole number, got " + s);
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make a
  // good number look out of range.
  errno = 0;
  long long v = std::strtoll(s.c_str(), nullptr, 10);
  // Two limits are at work: ERANGE catches what does not fit a long long, and the comparison
  // catches what fits there but not in an int. With a 32-bit int, 3000000000 is stopped by the
  // second.
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX) lx.fail(t.line, "number " + s + " is out of range");
  return static_cast<int>(v);
}

// `KEY;`, `KEY value;` or `KEY value, value;`; the key is already read. A '{' after the key or a
// value means the key was meant as an element, which `blockReason` explains.
void parseProperty(Lexer& lx, const Token& key, ResourceProps& props, const std::string& blockReason) {
  if (props.count(key.text)) lx.fail(key.line, "duplicate property " + key.text);
  std::vector<std::string> values;
  while (!lx.accept(';')) {
    // Must come before the checks for a comma and a value. They would also reject the '{', but
    // with a message about a missing ';' that hides the real mistake.
    if (lx.isPunct('{')) lx.fail(key.line, blockReason);
    if (!values.empty() && !lx.accept(',')) lx.fail(lx.lastLine(), "expected ';' after property " + key.text);
    // Reached at the start or right after a comma, so a trailing comma as in "KEY a,;" is an
    // error.
    Tok type = lx.peek().type;
    if (type != Tok::Ident && type != Tok::Number && type != Tok::String)
      lx.fail(lx.lastLine(), "expected a value or ';' after " + (values.empty() ? key.text : "','"));
    values.push_back(lx.next().text);
  }
  props[key.text] = std::move(values);
}

// ---- Headers: enum { NAME = number, ... }; ---------------------------------------------------
std::map<std::string, int> parseHeader(const std::string& path) {
  Lexer lx(path, readFile(path), true);
  // Both maps span the whole file, so a name may appear only once even across several enums. Two
  // names with the same value are allowed, and `lines` only serves the duplicate message.
  std::map<std::string, int> symbols, lines;
  while (!lx.atEnd()) {
    Token kw = lx.next();
    if (kw.type != Tok::Ident || kw.text != "enum") lx.fail(kw.line, "expected 'enum', got " + describe(kw));
    if (lx.isIdent()) lx.next();  // a tag name
    int open = lx.expect('{', "'enum'");
    while (!lx.closes(open)) {
      if (!lx.isIdent()) lx.fail(lx.peek().line, "expected a symbol name, got " + describe(lx.peek()));
      Token name = lx.next();
      if (!lx.accept('=')) {
        // Only a closing placeholder such as _DUMMY_ELEMENT_ may go without a value.
        lx.accept(',');
        // A name without a value passes only as the last one of its enum, and it is not added to
        // the symbols. A later use of it is an unknown symbol.
        if (!lx.isPunct('}')) lx.fail(name.line, "symbol " + name.text + " needs a value (" + name.text + " = number)");
        continue;
      }
      if (lx.peek().type != Tok::Number) lx.fail(lx.lastLine(), "expected a number after '" + name.text + " ='");
      int value = toInt(lx, lx.next());
      auto seen = lines.find(name.text);
      if (seen != lines.end())
        lx.fail(name.line, "duplicate symbol " + name.text + " (first defined at line " + std::to_string(seen->second) + ")");
      lines[name.text] = name.line;
      symbols[name.text] = value;
      // The comma may be left out only before the closing brace.
      if (!lx.accept(',') && !lx.isPunct('}')) lx.fail(lx.lastLine(), "expected ',' or '}' after " + name.text);
    }
    lx.expect(';', "the enum's '}'");
  }
  return symbols;
}

// ---- String tables: KEYWORD [name] { KEY "text"; KEY "text" { KEY "text"; } } ----------------
struct StrEntry {
  // Kept as a token and not as a number, because the table is read before its symbols are resolved
  // and errors found then still need the line.
  Token key;
  std::string text;
  std::vector<StrEntry> sub;
};
struct StrTable {
  Token keyword, name;  // name.type is End when the table has none
  std::vector<StrEntry> entries;
};

// Reads entries up to the closing brace. The nested call passes false for allowSub, so there are
// at most two levels and the recursion cannot grow with the input.
void parseStrEntries(Lexer& lx, int open, std::vector<StrEntry>& out, bool allowSub) {
  while (!lx.closes(open)) {
    if (!lx.isKey()) lx.fail(lx.peek().line, "expected a symbol or number, got " + describe(lx.peek()));
    StrEntry e;
    e.key = lx.next();
    if (lx.peek().type != Tok::String) lx.fail(e.key.line, "expected a string after " + e.key.text);
    e.text = lx.next().text;
    if (allowSub && lx.isPunct('{')) {
      // next() takes the '{' and its line becomes the opening line of the nested list.
      parseStrEntries(lx, lx.next().line, e.sub, false);
      lx.accept(';');
    } else {
      lx.expect(';', "string");
    }
    out.push_back(std::move(e));
  }
}

// Reads one whole table and insists that the file ends after it. The name is optional at this
// level; callers that need one check t.name themselves.
StrTable parseStringTable(Lexer& lx, const std::string& keyword, bool allowSub) {
  StrTable t;
  t.keyword = lx.next();
  if (t.keyword.type != Tok::Ident || t.keyword.text != keyword)
    lx.fail(t.keyword.line, "expected '" + keyword + "', got " + describe(t.keyword));
  if (lx.isIdent()) t.name = lx.next();
  int open = lx.expect('{', keyword + (t.name.type == Tok::End ? "" : " " + t.name.text));
  parseStrEntries(lx, open, t.entries, allowSub);
  lx.expectEnd("the string table");
  return t;
}

// A number stands for itself. A name is looked up in `symbols` first and then in `fallback`, so a
// file's own symbol wins over one of the same name in the fallback.
int resolveKey(Lexer& lx, const Token& t, const std::map<std::string, int>& symbols,
               const std::map<std::string, int>* fallback = nullptr) {
  if (t.type == Tok::Number) return toInt(lx, t);
  auto it = symbols.find(t.text);
  if (it != symbols.end()) return it->second;
  if (fallback) {
    it = fallback->find(t.text);
    if (it != fallback->end()) return it->second;
  }
  lx.fail(t.line, "unknown symbol " + t.text);
}

// A flat table of id -> text (the plug-in's strings, a dialog's strings).
std::map<int, std::string> parseFlatStrings(const std::string& path, const std::string& keyword,
                                            const std::map<std::string, int>& symbols, StrTable* table = nullptr) {
  Lexer lx(path, readFile(path), false);
  StrTable t = parseStringTable(lx, keyword, false);
  std::map<int, std::string> strings;
  std::map<int, int> lines;
  for (const StrEntry& e : t.entries) {
    // Duplicates are judged by the resolved number. If A is 1000, an entry for A and another for
    // 1000 clash.
    int id = resolveKey(lx, e.key, symbols);
    auto seen = lines.find(id);
    if (seen != lines.end())
      lx.fail(e.key.line, "duplicate string ID " + std::to_string(id) + " (first at line " + std::to_string(seen->second) + ")");
    lines[id] = e.key.line;
    strings[id] = e.text;
  }
  // Moved out last, since the loop above reads the entries. The caller uses the table for its
  // keyword and name tokens.
  if (table) *table = std::move(t);
  return strings;
}

// ---- Descriptions ----------------------------------------------------------------------------
const std::set<std::string>& descKinds() {
  static const std::set<std::string> kinds = {"BOOL", "LONG",   "REAL",   "VECTOR",    "COLOR",
                                              "STRING", "LINK", "BUTTON", "SEPARATOR", "GROUP"};
  return kinds;
}

// Reads a CONTAINER into the flat list d.params, where each element carries its parent's index and
// its depth. For a GROUP G holding a LONG A, params[0] is G with parent -1 and depth 0, and
// params[1] is A with parent 0 and depth 1. The name and symbols of the Description must be set
// before parse(), which checks against them.
class DescParser {
 public:
  DescParser(Lexer& lx, Description& d) : lx_(lx), d_(d) {}

  void parse() {
    Token kw = lx_.next();
    if (kw.type != Tok::Ident || kw.text != "CONTAINER") lx_.fail(kw.line, "expected 'CONTAINER', got " + describe(kw));
    if (!lx_.isIdent()) lx_.fail(kw.line, "expected a name after CONTAINER");
    Token name = lx_.next();
    // The match is exact, upper and lower case included. A dialog's string table is compared with
    // less strictness.
    if (name.text != d_.name)
      lx_.fail(name.line, "container " + name.text + " does not match the file name " + d_.name);
    int open = lx_.expect('{', "CONTAINER " + name.text);
    body(open, -1, 0);
    lx_.expectEnd("the container");
  }

 private:
  int resolve(const Token& t) { return resolveKey(lx_, t, d_.symbols, &hostSymbols()); }
  // The reference points into the params vector, so it must not be held while elements are added.
  // The call to parseProperty() adds none.
  ResourceProps& propsOf(int index) { return index < 0 ? d_.props : d_.params[index].props; }

  // The body of the CONTAINER (group -1) or of a GROUP: elements and the group's own properties.
  void body(int open, int group, int depth) {
    while (!lx_.closes(open)) {
      if (!lx_.isIdent()) lx_.fail(lx_.peek().line, "expected an element or property, got " + describe(lx_.peek()));
      Token key = lx_.next();
      if (descKinds().count(key.text)) {
        element(key, group, depth);
      } else if (group < 0 && key.text == "INCLUDE") {
        if (!lx_.isIdent()) lx_.fail(key.line, "expected a name after INCLUDE");
        Token inc = lx_.next();
        // The result is dropped on purpose: the call only makes an unknown name fail. What is
        // stored is the name, not its number.
        resolve(inc);
        d_.includes.push_back(inc.text);
        lx_.expect(';', "INCLUDE " + inc.text);
      } else {
        parseProperty(lx_, key, propsOf(group), "unknown element kind " + key.text);
      }
    }
  }

  // Reads one element from its ID to its '}' and appends it before its body is read. A parent thus
  // stands before its children, and the order of the list is that of the file.
  void element(const Token& kind, int group, int depth) {
    DescParam p;
    p.kind = kind.text;
    p.line = kind.line;
    p.parent = group;
    p.depth = depth;
    std::string title = kind.text;
    // Only GROUP and SEPARATOR may go without an ID. With an ID given as a number, `symbol` stays
    // empty.
    if (lx_.isKey()) {
      Token idt = lx_.next();
      p.id = resolve(idt);
      if (idt.type == Tok::Ident) p.symbol = idt.text;
      title += " " + idt.text;
      auto seen = idLines_.find(p.id);
      if (seen != idLines_.end())
        lx_.fail(idt.line, "duplicate ID " + std::to_string(p.id) + " (" + idt.text + "), first used at line " +
                               std::to_string(seen->second));
      // One map serves the whole container, so an ID must be unique across all its groups, whether
      // written as a symbol or as a number.
      idLines_[p.id] = idt.line;
    } else if (p.kind != "GROUP" && p.kind != "SEPARATOR") {
      lx_.fail(kind.line, "expected an ID after " + kind.text);
    }
    if (kind.text == "GROUP") checkNesting(lx_, kind, depth + 1);
    int open = lx_.expect('{', title);
    // An index, not a pointer, is handed on: children pushed while the body is read can make the
    // vector move its elements.
    int index = static_cast<int>(d_.params.size());
    d_.params.push_back(std::move(p));
    if (kind.text == "GROUP")
      body(open, index, depth + 1);
    else
      properties(open, index);
  }

  void properties(int open, int index) {
    while (!lx_.closes(open)) {
      if (!lx_.isIdent()) lx_.fail(lx_.peek().line, "expected a property, got " + describe(lx_.peek()));
      Token key = lx_.next();
      // This reference and the ones below stay valid because nothing is added to d_.params while
      // an element's properties are read.
      const std::string& kind = d_.params[index].kind;
      // Without this test a nested element would be taken for a property and get a misleading
      // message.
      if (descKinds().count(key.text)) lx_.fail(key.line, key.text + " is only allowed inside a GROUP or the CONTAINER");
      if (key.text == "CYCLE" || key.text == "ACCEPT") {
        bool cycle = key.text == "CYCLE";
        if (cycle && kind != "LONG") lx_.fail(key.line, "CYCLE is only allowed on LONG");
        if (!cycle && kind != "LINK") lx_.fail(key.line, "ACCEPT is only allowed on LINK");
        if (d_.params[index].props.count(key.text)) lx_.fail(key.line, "duplicate property " + key.text);
        // The spelled names go into the props next to the resolved numbers in `cycle` or `accept`.
        // Creating the entry here also lets the check above notice a second block, even when the
        // first was empty.
        std::vector<std::string>& names = d_.params[index].props[key.text];
        std::unordered_set<int> values;  // of the CYCLE, so a long one is read in linear time
        int inner = lx_.expect('{', key.text);
        while (!lx_.closes(inner)) {
          if (!lx_.isKey()) lx_.fail(lx_.peek().line, "expected a symbol, got " + describe(lx_.peek()));
          Token s = lx_.next();
          int value = resolve(s);
          DescParam& p = d_.params[index];
          if (cycle) {
            // Two CYCLE entries with the same number are refused even if their symbols differ.
            // ACCEPT values are taken as they come, repeats included.
            if (!values.insert(value).second)
              lx_.fail(s.line, "duplicate CYCLE value " + std::to_string(value) + " (" + s.text + ")");
            // The label stays empty until parseDescriptionStrings() fills it in.
            p.cycle.push_back({value, s.type == Tok::Ident ? s.text : "", ""});
          } else {
            p.accept.push_back(value);
          }
          names.push_back(s.text);
          lx_.expect(';', s.text);
        }
      } else {
        parseProperty(lx_, key, d_.params[index].props, "property " + key.text + " takes no block");
      }
    }
  }

  Lexer& lx_;
  Description& d_;
  std::map<int, int> idLines_;
};

// Elements no value can meet, or that give numbers to a kind holding none: reported, not
// refused, as the host would start.
void checkRanges(const Description& d, std::vector<std::string>& warnings) {
  static const char* const kNumberKeys[] = {"MIN", "MAX", "STEP", "DEFAULT"};
  for (const DescParam& p : d.params) {
    // Names the element by its symbol, or by its number when it has none, and gives the line of
    // its kind keyword.
    auto warn = [&](const std::string& reason) {
      warnings.push_back(d.path + ":" + std::to_string(p.line) + ": " + p.kind + " " +
                         (p.symbol.empty() ? std::to_string(p.id) : p.symbol) + ": " + reason);
    };
    if (p.kind == "LINK" || p.kind == "BUTTON" || p.kind == "SEPARATOR") {
      for (const char* key : kNumberKeys)
        if (p.props.count(key)) warn(std::string(key) + " given, but a " + p.kind + " holds no number");
      continue;
    }
    if (p.kind != "BOOL" && p.kind != "LONG" && p.kind != "REAL") continue;
    const bool whole = p.kind != "REAL";
    std::map<std::string, double> value;  // the finite numbers given
    for (const char* key : kNumberKeys) {
      auto it = p.props.find(key);
      if (it == p.props.end()) continue;
      const std::string said = std::string(key) + " " + (it->second.empty() ? "" : it->second[0]);
      char* end = nullptr;
      // Only a single value is converted. With none or several, `end` stays null and the test
      // below reports "is not a number". That test also catches text left over behind the digits,
      // and isfinite catches 1e999, which overflows to infinity.
      const double x = it->second.size() == 1 ? std::strtod(it->second[0].c_str(), &end) : 0.0;
      if (!end || end == it->second[0].c_str() || *end) warn(std::string(key) + " is not a number");
      else if (!std::isfinite(x)) warn(said + " is not a finite number");
      else if (whole && x != std::floor(x)) warn(said + " is not a whole number, as a " + p.kind + " holds");
      else if (whole && (x < INT_MIN || x > INT_MAX)) warn(said + " is beyond what a " + p.kind + " holds");
      else value[key] = x;
    }
    // Ask this before reading value[...]: operator[] would insert a missing key as 0, and the key
    // would then count as given. The conditions below rely on && for that order.
    auto given = [&](const char* key) { return value.count(key) > 0; };
    // Quotes the number as it was written. It may only be called for a key that given() confirms,
    // which also ensures that there is a first value.
    auto text = [&](const char* key) { return std::string(key) + " " + p.props.at(key)[0]; };
    if (given("MIN") && given("MAX") && value["MIN"] > value["MAX"]) warn(text("MIN") + " is above " + text("MAX"));
    if (given("STEP") && value["STEP"] <= 0) warn(text("STEP") + " is not above 0");
    // At most one complaint about the default. A LONG with MIN 0, MAX 10 and DEFAULT 12 yields
    // "DEFAULT 12 is above MAX 10". Limits that were missing or already rejected are not compared.
    if (given("DEFAULT")) {
      const double x = value["DEFAULT"];
      if (p.kind == "BOOL" && x != 0 && x != 1) warn(text("DEFAULT") + " is neither 0 nor 1");
      else if (given("MIN") && x < value["MIN"]) warn(text("DEFAULT") + " is below " + text("MIN"));
      else if (given("MAX") && x > value["MAX"]) warn(text("DEFAULT") + " is above " + text("MAX"));
    }
  }
}

// Adds the labels to a description that DescParser has already filled; before that there would be
// no elements or CYCLE entries to match. A label for something unknown is an error, while an
// element without a label is not reported.
void parseDescriptionStrings(const std::string& path, Description& d) {
  Lexer lx(path, readFile(path), false);
  StrTable t = parseStringTable(lx, "STRINGTABLE", true);
  if (t.name.type == Tok::End) lx.fail(t.keyword.line, "expected the description name " + d.name + " after STRINGTABLE");
  if (t.name.text != d.name)
    lx.fail(t.name.line, "string table " + t.name.text + " does not match the description " + d.name);
  std::map<int, int> lines;
  // The elements by ID, and each one's CYCLE entries by symbol and by value, so that labelling
  // many elements or a long CYCLE takes linear time.
  std::unordered_map<int, DescParam*> byId;
  // The pointers into d.params stay valid because this function changes elements but never adds
  // any.
  for (DescParam& p : d.params)
    if (p.id >= 0) byId.emplace(p.id, &p);
  bool named = false;
  for (const StrEntry& e : t.entries) {
    // The description's own name labels the description as a whole. It is tested before the key is
    // resolved, so it does not have to be a known symbol.
    if (e.key.type == Tok::Ident && e.key.text == d.name) {
      if (named) lx.fail(e.key.line, "duplicate label for " + d.name);
      if (!e.sub.empty()) lx.fail(e.key.line, "the description's name takes no CYCLE labels");
      named = true;
      d.label = e.text;
      continue;
    }
    int id = resolveKey(lx, e.key, d.symbols, &hostSymbols());
    auto found = id >= 0 ? byId.find(id) : byId.end();
    if (found == byId.end()) lx.fail(e.key.line, e.key.text + " is not an element of " + d.name);
    DescParam* p = found->second;
    auto seen = lines.find(id);
    // The check goes by number, so labelling one element by its symbol and again by its number is
    // a duplicate.
    if (seen != lines.end())
      lx.fail(e.key.line, "duplicate label for " + e.key.text + " (first at line " + std::to_string(seen->second) + ")");
    lines[id] = e.key.line;
    p->label = e.text;
    if (e.sub.empty()) continue;
    std::unordered_map<std::string, size_t> bySymbol;
    std::unordered_map<int, size_t> byValue;
    // An entry whose value was written as a number sits in bySymbol under the empty text, which no
    // identifier can equal. It can only be labelled by its number, while one written as a symbol
    // can be labelled either way.
    for (size_t i = 0; i < p->cycle.size(); ++i) {
      bySymbol.emplace(p->cycle[i].symbol, i);  // the first of a symbol, as written
      byValue.emplace(p->cycle[i].value, i);
    }
    std::unordered_set<size_t> labelled;
    for (const StrEntry& s : e.sub) {
      // One past the last index means "not found". For an element without a CYCLE that is 0, so
      // any sub-label fails below.
      size_t i = p->cycle.size();
      if (s.key.type == Tok::Ident) {
        auto it = bySymbol.find(s.key.text);
        if (it != bySymbol.end()) i = it->second;
      } else {
        auto it = byValue.find(toInt(lx, s.key));
        if (it != byValue.end()) i = it->second;
      }
      if (i == p->cycle.size()) lx.fail(s.key.line, s.key.text + " is not a CYCLE value of " + e.key.text);
      // Tracks positions, not spellings, so the same entry labelled once by symbol and once by
      // number is caught.
      if (!labelled.insert(i).second) lx.fail(s.key.line, "duplicate label for " + s.key.text);
      p->cycle[i].label = s.text;
    }
  }
}

// ---- Dialogs ---------------------------------------------------------------------------------
const std::set<std::string>& gadgetKinds() {
  static const std::set<std::string> kinds = {"GROUP",    "STATICTEXT", "EDITNUMBER", "EDITNUMBERARROWS",
                                              "EDITSLIDER", "CHECKBOX", "BUTTON",     "COMBOBOX",
                                              "SEPARATOR", "COLORFIELD"};
  return kinds;
}

// Reads a DIALOG into a tree of items, resolving texts on the way. The dialog's own strings and
// the plug-in's symbols and strings must therefore be loaded before parse().
class DialogParser {
 public:
  DialogParser(Lexer& lx, DialogResource& dlg, const PluginResources& res) : lx_(lx), dlg_(dlg), res_(res) {}

  void parse() {
    Token kw = lx_.next();
    if (kw.type != Tok::Ident || kw.text != "DIALOG") lx_.fail(kw.line, "expected 'DIALOG', got " + describe(kw));
    // identify() accepts a missing ID, which is right for gadgets but not for a dialog, as the
    // dialogs are stored by this number.
    if (!lx_.isKey()) lx_.fail(kw.line, "expected an ID after DIALOG");
    DialogItem& root = dlg_.root;
    root.kind = "DIALOG";
    root.line = kw.line;
    // The argument is evaluated before expect() looks at the next token, so identify() has already
    // taken the ID when the '{' is tested.
    int open = lx_.expect('{', "DIALOG " + identify(root));
    body(root, open, true, 1);
    lx_.expectEnd("the dialog");
  }

 private:
  // Reads the optional ID after a kind; returns the text for messages.
  std::string identify(DialogItem& item) {
    if (!lx_.isKey()) return item.kind;
    Token t = lx_.next();
    item.id = resolveKey(lx_, t, res_.symbols);
    if (t.type == Tok::Ident) item.symbol = t.text;
    auto seen = idLines_.find(item.id);
    if (seen != idLines_.end())
      lx_.fail(t.line, "duplicate ID " + std::to_string(item.id) + " (" + t.text + "), first used at line " +
                           std::to_string(seen->second));
    // Shared by the dialog and its gadgets, so no gadget may reuse the dialog's own ID.
    idLines_[item.id] = t.line;
    return t.text;
  }

  // A string reference: a quoted text, or a symbol / number looked up in the dialog's strings,
  // then in the plug-in's.
  std::string text(const Token& t) {
    if (t.type == Tok::String) return t.text;
    int id = resolveKey(lx_, t, res_.symbols);
    auto own = dlg_.strings.find(id);
    // An own string hides a plug-in string with the same ID.
    if (own != dlg_.strings.end()) return own->second;
    auto global = res_.strings.find(id);
    if (global != res_.strings.end()) return global->second;
    lx_.fail(t.line, "no string for " + t.text);
  }

  // Takes one token that can stand as a value. A missing one is reported on the line of the token
  // before it.
  Token value(const std::string& after) {
    Tok type = lx_.peek().type;
    if (type != Tok::Ident && type != Tok::Number && type != Tok::String)
      lx_.fail(lx_.lastLine(), "expected a value after " + after);
    return lx_.next();
  }

  // `container` says whether gadgets may appear inside, which holds for the DIALOG and for GROUP.
  // `depth` counts the levels down to and including this item, starting at 1 for the DIALOG.
  void body(DialogItem& item, int open, bool container, int depth) {
    while (!lx_.closes(open)) {
      if (!lx_.isIdent()) lx_.fail(lx_.peek().line, "expected a gadget or property, got " + describe(lx_.peek()));
      Token key = lx_.next();
      if (gadgetKinds().count(key.text)) {
        if (!container) lx_.fail(key.line, key.text + " is only allowed inside a GROUP or the DIALOG");
        // Built as a local and moved into its parent only when its body is complete, so the
        // recursion never holds a reference into a vector that is still growing.
        DialogItem child;
        child.kind = key.text;
        child.line = key.line;
        if (child.kind == "GROUP") checkNesting(lx_, key, depth);
        int inner = lx_.expect('{', identify(child));
        body(child, inner, child.kind == "GROUP", depth + 1);
        item.children.push_back(std::move(child));
      } else if (key.text == "NAME") {
        if (item.props.count("NAME")) lx_.fail(key.line, "duplicate property NAME");
        Token v = value("NAME");
        // The resolved text goes into the item and the value as written goes into the props, so
        // both the shown text and its source remain available.
        item.text = text(v);
        item.props["NAME"] = {v.text};
        lx_.expect(';', "NAME " + v.text);
      } else if (key.text == "CHILDS") {
        if (item.kind != "COMBOBOX") lx_.fail(key.line, "CHILDS is only allowed on COMBOBOX");
        if (!item.childs.empty()) lx_.fail(key.line, "duplicate property CHILDS");
        int inner = lx_.expect('{', "CHILDS");
        while (!lx_.closes(inner)) {
          if (!lx_.isKey()) lx_.fail(lx_.peek().line, "expected a value, got " + describe(lx_.peek()));
          Token v = lx_.next();
          int id = resolveKey(lx_, v, res_.symbols);
          lx_.expect(',', v.text);
          Token s = value("','");
          // Entries have the form "value, text;" and are kept in file order. The text may be
          // quoted or refer to a string by symbol or number.
          item.childs.emplace_back(id, text(s));
          lx_.expect(';', s.type == Tok::String ? "string" : s.text);
        }
      } else {
        parseProperty(lx_, key, item.props,
                      container ? "unknown gadget kind " + key.text : "property " + key.text + " takes no block");
      }
    }
  }

  Lexer& lx_;
  DialogResource& dlg_;
  const PluginResources& res_;
  std::map<int, int> idLines_;
};

// The sizes are compared first because this form of std::equal assumes that the second range is at
// least as long as the first.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The .res files of a folder, sorted, or none when the folder does not exist.
std::vector<std::string> resFiles(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return names;
  fs::directory_iterator it(dir, ec), end;
  if (ec) failFile(dir, "cannot list folder (" + ec.message() + ")");
  for (; it != end; it.increment(ec)) {
    if (ec) failFile(dir, "cannot list folder (" + ec.message() + ")");
    if (it->path().extension() == ".res") names.push_back(it->path().stem().string());
  }
  // A folder is listed in no particular order. Sorting makes the load order, and so the first
  // error reported, the same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

// Asks only whether something exists at the path. A failed query counts as absent and does not
// throw.
bool isFile(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// The order matters: symbols come first because the string table needs them, and the strings come
// before the dialogs that refer to them. The first error ends the whole load by exception, leaving
// `r` partly filled, so the caller passes in an object it can discard.
void loadAll(const std::string& res, PluginResources& r) {
  r.folder = res;
  r.symbols = parseHeader(joinPath(res, "c4d_symbols.h"));
  r.strings = parseFlatStrings(joinPath(res, "strings_us/c4d_strings.str"), "STRINGTABLE", r.symbols);

  const std::string descDir = joinPath(res, "description");
  for (const std::string& name : resFiles(descDir)) {
    const std::string resPath = joinPath(descDir, name + ".res");
    const std::string header = joinPath(descDir, name + ".h");
    const std::string strings = joinPath(res, "strings_us/description/" + name + ".str");
    // Header and strings are required for a description. Checking them here lets the message name
    // the .res file that needs them, not just a file that could not be read.
    if (!isFile(header)) failFile(resPath, "missing its header " + header);
    if (!isFile(strings)) failFile(resPath, "missing its strings " + strings);
    Description d;
    d.name = name;
    d.path = resPath;
    d.symbols = parseHeader(header);
    Lexer lx(resPath, readFile(resPath), false);
    // Fills the elements from the .res file. The label pass and then the range check work on the
    // result, so these steps cannot be swapped.
    DescParser(lx, d).parse();
    parseDescriptionStrings(strings, d);
    checkRanges(d, r.warnings);
    r.descriptions[name] = std::move(d);
  }

  const std::string dialogDir = joinPath(res, "dialogs");
  for (const std::string& name : resFiles(dialogDir)) {
    DialogResource dlg;
    dlg.name = name;
    dlg.path = joinPath(dialogDir, name + ".res");
    const std::string strings = joinPath(res, "strings_us/dialogs/" + name + ".str");
    // Unlike a description, a dialog may do without a strings file. Its references then have to be
    // found among the plug-in's strings.
    if (isFile(strings)) {
      StrTable t;
      dlg.strings = parseFlatStrings(strings, "DIALOGSTRINGS", r.symbols, &t);
      if (t.name.type == Tok::End) failAt(strings, t.keyword.line, "expected the dialog name " + name + " after DIALOGSTRINGS");
      if (!sameIgnoringCase(t.name.text, name))
        failAt(strings, t.name.line, "dialog strings " + t.name.text + " do not match the file name " + name);
    }
    Lexer lx(dlg.path, readFile(dlg.path), false);
    DialogParser(lx, dlg, r).parse();
    // The ID is known only after parsing. Two files with the same number are refused, since the
    // map could hold only one of them.
    auto other = r.dialogs.find(dlg.root.id);
    if (other != r.dialogs.end())
      failAt(dlg.path, dlg.root.line, "duplicate dialog ID " + std::to_string(dlg.root.id) + " (also " + other->second.path + ")");
    int id = dlg.root.id;
    r.dialogs[id] = std::move(dlg);
  }
}

}  // namespace

// A linear search in file order. A negative ID is turned away first, so it cannot hit an element
// that has no ID of its own.
const DescParam* Description::find(int id) const {
  if (id < 0) return nullptr;
  for (const DescParam& p : params)
    if (p.id == id) return &p;
  return nullptr;
}

// Searches this item first and then its children depth first. The pointer refers into the tree and
// is valid only while the tree is neither changed nor destroyed.
const DialogItem* DialogItem::find(int wanted) const {
  if (wanted < 0) return nullptr;
  if (id == wanted) return this;
  for (const DialogItem& c : children)
    if (const DialogItem* found = c.find(wanted)) return found;
  return nullptr;
}

// Null means there is no such ID, which differs from a string that is empty. The pointer refers
// into the map, so replacing these resources makes it invalid.
const std::string* PluginResources::findString(int id) const {
  auto it = strings.find(id);
  return it == strings.end() ? nullptr : &it->second;
}

const Description* PluginResources::findDescription(const std::string& name) const {
  auto it = descriptions.find(name);
  return it == descriptions.end() ? nullptr : &it->second;
}

const DialogResource* PluginResources::findDialog(int id) const {
  auto it = dialogs.find(id);
  return it == dialogs.end() ? nullptr : &it->second;
}

// Names that descriptions may use without defining them. Descriptions and their labels consult
// them after their own header; dialogs do not. The map is built once, on the first call.
const std::map<std::string, int>& hostSymbols() {
  static const std::map<std::string, int> symbols = {
      {"ID_TAGPROPERTIES", 1}, {"Obase", 5155}, {"Opolygon", 5100}, {"Tbase", 5700}, {"Tuvw", 5671}};
  return symbols;
}

// Returns true with `out` replaced, or false with the reason in `error`. On failure `out` keeps
// what it held before.
bool loadPluginResources(const std::string& pluginFolder, PluginResources& out, std::string& error) {
  const std::string res = joinPath(withoutTrailingSeparators(pluginFolder), "res");
  std::error_code ec;
  if (!fs::is_directory(res, ec)) {
    error = res + ": resource folder not found";
    return false;
  }
  try {
    // Loading goes into a local object that is moved to the caller only when complete, so an
    // exception halfway cannot leave `out` half filled.
    PluginResources loaded;
    loadAll(res, loaded);
    out = std::move(loaded);
    return true;
  } catch (const Failure& f) {
    error = f.message;
  } catch (const std::exception& e) {
    // Failure does not derive from std::exception, hence the two handlers. This one takes what the
    // standard library throws, and its text gets the folder in front because it need not name a
    // file.
    error = res + ": " + e.what();
  }
  return false;
}

}  // namespace host
