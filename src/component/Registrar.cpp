/*
 * Turns a registrar script into a tree of Entry values for each root block, then replays that tree
 * through a RegistryWriter. Parser tokenizes the whole script first, replacing %NAME% inside each
 * word or quoted text. It then builds nested Entry lists up to a depth limit and stops at the
 * first error with a "line N: ..." message. Runner walks one root block's entries and joins names
 * into '\'-separated paths to register or unregister them. Run drives one Runner for each root
 * block, in script order.
 */
#include "component/Registrar.h"

#include <cctype>
#include <cstdlib>

namespace quorvan::component {
namespace {

// quoted marks text that came from '...'. Such a token is never punctuation or a keyword, so a
// quoted '{' or 'val' is an ordinary name. line is where the token began.
struct Token {
  std::string text;
  bool quoted = false;
  int line = 1;
};

bool IsPunctuation(const Token& t, char c) {
  return !t.quoted && t.text.size() == 1 && t.text[0] == c;
}

// Compares ASCII letters without regard to case, over the full length. "hkcr" matches "HKCR", but
// "HKCRX" does not, because both strings must end at the same point.
bool EqualsNoCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return i == a.size() && b[i] == '\0';
}

bool IsKeyword(const Token& t, const char* word) { return !t.quoted && EqualsNoCase(t.text, word); }

enum class Modifier { None, ForceRemove, NoRemove, Delete };

// One entry of a script: a key with its default value and children, or a
// named value of the enclosing key.
struct Entry {
  // A 'val' entry: name is the value's name, and children always stays empty.
  bool isValue = false;
  Modifier modifier = Modifier::None;
  std::string name;
  // hasValue means "= type value" was given; isNumber then chooses number over text.
  bool hasValue = false;
  bool isNumber = false;
  std::string text;
  std::uint32_t number = 0;
  std::vector<Entry> children;
};

struct RootBlock {
  RegistryRoot root = RegistryRoot::ClassesRoot;
  std::vector<Entry> keys;
};

class Parser {
 public:
  // `script` and `replacements` must outlive the parser.
  Parser(const std::string& script, const std::map<std::string, std::string>& replacements)
      : script_(script), replacements_(replacements) {}

  // Each block needs a root name and then '{'. ParseEntries consumes tokens through the matching
  // '}', so the loop starts again at the next root. An empty script gives no blocks and succeeds.
  bool Parse(std::vector<RootBlock>* roots) {
    if (!Tokenize()) return false;
    while (pos_ < tokens_.size()) {
      RootBlock block;
      const Token& t = tokens_[pos_];
      if (!RootFor(t, &block.root)) return Fail(t.line, "unknown root key '" + t.text + "'");
      ++pos_;
      if (!Expect('{')) return false;
      if (!ParseEntries(&block.keys, 1)) return false;
      roots->push_back(std::move(block));
    }
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  // Limits the recursion of ParseEntries. A root block's own entries are depth 1.
  static constexpr int kMaxDepth = 64;

  bool Fail(int line, const std::string& what) {
    error_ = "line " + std::to_string(line) + ": " + what;
    return false;
  }

  int LineHere() const {
    if (pos_ < tokens_.size()) return tokens_[pos_].line;
    return tokens_.empty() ? 1 : tokens_.back().line;
  }

  bool Expect(char c) {
    if (pos_ >= tokens_.size() || !IsPunctuation(tokens_[pos_], c)) {
      return Fail(LineHere(), std::string("'") + c + "' expected");
    }
    ++pos_;
    return true;
  }

  // Replaces %NAME% inside one token's text: the replacement is data, it
  // never changes the script's structure (a module path with a quote stays
  // one value).
  bool Substitute(std::string* text, int line) {
    std::string out;
    for (std::size_t i = 0; i < text->size(); ++i) {
      if ((*text)[i] != '%') {
        out += (*text)[i];
        continue;
      }
      // Example with MODULE = C:\a.dll: 'x%MODULE%y' becomes 'xC:\a.dlly', '%%' becomes '%', and
      // 'a%b' fails as unterminated.
      const std::size_t end = text->find('%', i + 1);
      if (end == std::string::npos) return Fail(line, "unterminated %NAME%");
      const std::string name = text->substr(i + 1, end - i - 1);
      if (name.empty()) {
        out += '%';
      } else {
        const auto found = replacements_.find(name);
        if (found == replacements_.end()) return Fail(line, "unknown replacement %" + name + "%");
        out += found->second;
      }
      // i jumps to the closing '%', and the loop's ++i moves past it. The inserted text is
      // therefore never scanned again, so a '%' inside a replacement stays literal.
      i = end;
    }
    *text = std::move(out);
    return true;
  }

  bool Tokenize() {
    int line = 1;
    std::size_t i = 0;
    const std::size_t n = script_.size();
    while (i < n) {
      const char c = script_[i];
      if (c == '\n') {
        ++line;
        ++i;
      } else if (std::isspace(static_cast<unsigned char>(c)) || c == '\0') {
        ++i;
      } else if (c == '=') {
        tokens_.push_back({std::string(1, c), false, line});
        ++i;
      } else if (c == '\'') {
        Token t{std::string(), true, line};
        ++i;
        for (;;) {
          if (i >= n) return Fail(t.line, "unterminated quoted text");
          if (script_[i] == '\'') {
            // A doubled quote inside quoted text is one literal quote: 'it''s' gives it's.
            if (i + 1 < n && script_[i + 1] == '\'') {
              t.text += '\'';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          // Quoted text may span lines. The count still advances, so later tokens keep their
          // correct line.
          if (script_[i] == '\n') ++line;
          t.text += script_[i++];
        }
        // Substitution runs on the unquoted text of this one token, so a replacement that contains
        // a quote, brace or '=' cannot split it.
        if (!Substitute(&t.text, t.line)) return false;
        tokens_.push_back(std::move(t));
      } else {
        // A word runs to white space, a quote or '='. Braces inside a word
        // belong to it ({1ABF...} is a name); a word of braces only is a
        // series of block marks.
        Token t{std::string(), false, line};
        while (i < n && !std::isspace(static_cast<unsigned char>(script_[i])) &&
               script_[i] != '=' && script_[i] != '\'' && script_[i] != '\0') {
          t.text += script_[i++];
        }
        // The word '}}' becomes two '}' tokens, while '{1ABF...}' stays one name. Brace-only words
        // skip substitution.
        if (t.text.find_first_not_of("{}") == std::string::npos) {
          for (char brace : t.text) tokens_.push_back({std::string(1, brace), false, line});
          continue;
        }
        if (!Substitute(&t.text, t.line)) return false;
        tokens_.push_back(std::move(t));
      }
    }
    return true;
  }

  static bool RootFor(const Token& t, RegistryRoot* root) {
    // Quoted text is never a root. Matching ignores case, so 'hklm' works.
    if (t.quoted) return false;
    static const struct {
      const char* name;
      RegistryRoot root;
    } kRoots[] = {
        {"HKCR", RegistryRoot::ClassesRoot},   {"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot},
        {"HKCU", RegistryRoot::CurrentUser},   {"HKEY_CURRENT_USER", RegistryRoot::CurrentUser},
        {"HKLM", RegistryRoot::LocalMachine},  {"HKEY_LOCAL_MACHINE", RegistryRoot::LocalMachine},
        {"HKU", RegistryRoot::Users},          {"HKEY_USERS", RegistryRoot::Users},
        {"HKCC", RegistryRoot::CurrentConfig}, {"HKEY_CURRENT_CONFIG", RegistryRoot::CurrentConfig},
    };
    for (const auto& r : kRoots) {
      if (EqualsNoCase(t.text, r.name)) {
        *root = r.root;
        return true;
      }
    }
    return false;
  }

  // A name token: any quoted text, or a word that is no punctuation.
  bool TakeName(std::string* name) {
    if (pos_ >= tokens_.size()) return Fail(LineHere(), "name expected");
    const Token& t = tokens_[pos_];
    // Only unquoted punctuation is refused, so a quoted '{' is accepted as a name.
    if (!t.quoted && (t.text == "{" || t.text == "}" || t.text == "=")) {
      return Fail(t.line, "name expected before '" + t.text + "'");
    }
    if (t.text.empty()) return Fail(t.line, "empty name");
    // Runner joins path parts with '\', so a name containing one would address a deeper, different
    // key.
    if (t.text.find('\\') != std::string::npos) {
      return Fail(t.line, "'\\' in name '" + t.text + "'");
    }
    *name = t.text;
    ++pos_;
    return true;
  }

  // "= type value" after a name.
  bool ParseValue(Entry* entry) {
    if (!Expect('=')) return false;
    // Both the type and the value token must exist. Neither is consumed until every check passes,
    // then pos_ += 2 takes both.
    if (pos_ + 1 >= tokens_.size()) return Fail(LineHere(), "value type and value expected");
    const Token& type = tokens_[pos_];
    const Token& value = tokens_[pos_ + 1];
    // The type token is not checked here: an unquoted '=' or brace in that place fails below as an
    // unsupported type.
    if (IsPunctuation(value, '{') || IsPunctuation(value, '}') || IsPunctuation(value, '=')) {
      return Fail(value.line, "value expected");
    }
    if (IsKeyword(type, "s")) {
      entry->text = value.text;
    } else if (IsKeyword(type, "d")) {
      const char* begin = value.text.c_str();
      char* end = nullptr;
      // Base 0 accepts decimal, 0x hex and leading-0 octal: '0x10' gives 16 and '010' gives 8. The
      // empty test is needed because strtoull returns 0 there with *end already '\0'. A leading
      // '-' is refused because strtoull would wrap it.
      const unsigned long long number = std::strtoull(begin, &end, 0);
      if (value.text.empty() || *end != '\0' || value.text[0] == '-' || number > 0xFFFFFFFFull) {
        return Fail(value.line, "bad number '" + value.text + "'");
      }
      entry->isNumber = true;
      entry->number = static_cast<std::uint32_t>(number);
    } else {
      return Fail(type.line, "unsupported value type '" + type.text + "'");
    }
    entry->hasValue = true;
    pos_ += 2;
    return true;
  }

  // Entries up to and including the closing brace of the current block.
  bool ParseEntries(std::vector<Entry>* entries, int depth) {
    if (depth > kMaxDepth) return Fail(LineHere(), "keys nested too deeply");
    for (;;) {
      if (pos_ >= tokens_.size()) return Fail(LineHere(), "'}' expected");
      if (IsPunctuation(tokens_[pos_], '}')) {
        ++pos_;
        return true;
      }
      Entry entry;
      // 'val' takes a name and a mandatory value, with no modifier and no block. A key actually
      // named val must therefore be quoted.
      if (IsKeyword(tokens_[pos_], "val")) {
        ++pos_;
        entry.isValue = true;
        if (!TakeName(&entry.name) || !ParseValue(&entry)) return false;
        entries->push_back(std::move(entry));
        continue;
      }
      // At most one modifier, matched without case. A key named ForceRemove, NoRemove or Delete
      // must be quoted.
      if (IsKeyword(tokens_[pos_], "ForceRemove")) {
        entry.modifier = Modifier::ForceRemove;
        ++pos_;
      } else if (IsKeyword(tokens_[pos_], "NoRemove")) {
        entry.modifier = Modifier::NoRemove;
        ++pos_;
      } else if (IsKeyword(tokens_[pos_], "Delete")) {
        entry.modifier = Modifier::Delete;
        ++pos_;
      }
      if (!TakeName(&entry.name)) return false;
      // A key may have a default value, a block, both or neither. A bare name creates an empty
      // key.
      if (pos_ < tokens_.size() && IsPunctuation(tokens_[pos_], '=')) {
        if (!ParseValue(&entry)) return false;
      }
      if (pos_ < tokens_.size() && IsPunctuation(tokens_[pos_], '{')) {
        ++pos_;
        if (!ParseEntries(&entry.children, depth + 1)) return false;
      }
      entries->push_back(std::move(entry));
    }
  }

  // These are references, so both arguments must outlive the parser; Run keeps them alive for the
  // whole call.
  const std::string& script_;
  const std::map<std::string, std::string>& replacements_;
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  std::string error_;
};

class Runner {
 public:
  // `writer` must outlive the runner.
  Runner(RegistryWriter& writer, RegistryRoot root) : writer_(writer), root_(root) {}

  bool Register(const std::vector<Entry>& entries, const std::string& parent) {
    for (const Entry& e : entries) {
      // With parent "CLSID" and name "{1ABF...}", path is "CLSID\{1ABF...}". At the top of a root
      // block, parent is empty and path is the name alone.
      const std::string path = parent.empty() ? e.name : parent + "\\" + e.name;
      if (e.isValue) {
        // A named value belongs to the enclosing key, parent. A val directly inside a root block
        // gets the empty path.
        if (!SetValue(parent, e.name, e))
          return Fail("cannot set value '" + e.name + "' of " + parent);
        continue;
      }
      // A Delete key is removed with its subtree; its value and children are ignored.
      if (e.modifier == Modifier::Delete) {
        if (!writer_.DeleteTree(root_, path)) return Fail("cannot delete " + path);
        continue;
      }
      // Deleting before recreating leaves only what the script lists beneath a ForceRemove key.
      if (e.modifier == Modifier::ForceRemove && !writer_.DeleteTree(root_, path)) {
        return Fail("cannot delete " + path);
      }
      if (!writer_.CreateKey(root_, path)) return Fail("cannot create " + path);
      if (e.hasValue && !SetValue(path, std::string(), e)) {
        return Fail("cannot set the default value of " + path);
      }
      // A failure deeper down has already set error_, so it is passed up unchanged. Writes made
      // before it stay in place.
      if (!Register(e.children, path)) return false;
    }
    return true;
  }

  // Carries on past failures; false when any write failed.
  bool Unregister(const std::vector<Entry>& entries, const std::string& parent) {
    bool ok = true;
    for (const Entry& e : entries) {
      // Named values are removed by their parent key's branch below. Delete entries are left alone
      // when unregistering.
      if (e.isValue || e.modifier == Modifier::Delete) continue;
      const std::string path = parent.empty() ? e.name : parent + "\\" + e.name;
      switch (e.modifier) {
        // ok is placed after the call so that every deletion still runs after a failure; with ok
        // first, && would skip the remaining calls.
        case Modifier::ForceRemove: ok = writer_.DeleteTree(root_, path) && ok; break;
        default:
          // What the script wrote goes: its subkeys and named values; the key
          // itself too unless it is NoRemove or still has other subkeys.
          ok = Unregister(e.children, path) && ok;
          for (const Entry& v : e.children) {
            if (v.isValue) ok = writer_.DeleteValue(root_, path, v.name) && ok;
          }
          if (e.modifier != Modifier::NoRemove) ok = writer_.DeleteKeyIfLeaf(root_, path) && ok;
          break;
      }
    }
    // Unregister never calls Fail, so this generic text is the only message it reports.
    if (!ok && error_.empty()) error_ = "some keys or values could not be removed";
    return ok;
  }

  const std::string& error() const { return error_; }

 private:
  bool SetValue(const std::string& path, const std::string& name, const Entry& e) {
    // Passing an empty name writes the key's default value.
    return e.isNumber ? writer_.SetNumber(root_, path, name, e.number)
                      : writer_.SetString(root_, path, name, e.text);
  }
  bool Fail(const std::string& what) {
    error_ = what;
    return false;
  }

  RegistryWriter& writer_;
  RegistryRoot root_;
  std::string error_;
};

}  // namespace

void Registrar::AddReplacement(const std::string& name, const std::string& value) {
  // Adding the same name again replaces its value.
  replacements_[name] = value;
}

Status Registrar::Run(const std::string& script, RegistrarMode mode, RegistryWriter& writer) {
  std::vector<RootBlock> roots;
  Parser parser(script, replacements_);
  if (!parser.Parse(&roots)) return Status::Error(parser.error());
  // Only the first failing root's message is kept, because of the first.ok() test below.
  Status first;  // unregistering goes on past a failure and reports the first
  for (const RootBlock& block : roots) {
    Runner runner(writer, block.root);
    if (mode == RegistrarMode::Register) {
      // A register failure returns at once. Roots already applied are not rolled back.
      if (!runner.Register(block.keys, std::string())) return Status::Error(runner.error());
    } else if (!runner.Unregister(block.keys, std::string()) && first.ok()) {
      first = Status::Error(runner.error());
    }
  }
  return first;
}

}  // namespace quorvan::component
