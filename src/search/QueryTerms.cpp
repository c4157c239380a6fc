#include "search/QueryTerms.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <set>
#include <utility>

#include "base/Windows1252.h"
#include "store/WordBytes.h"
#include "store/WordKey.h"

namespace quorvan {

namespace {

using Kind = QueryTermsOutcome::Kind;

QueryTermsOutcome Failure(Kind kind, std::string word = {}, std::size_t count = 0,
                          std::size_t limit = 0) {
  QueryTermsOutcome outcome;
  outcome.kind = kind;
  outcome.word = std::move(word);
  outcome.count = count;
  outcome.limit = limit;
  return outcome;
}

std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(kFoldTable[static_cast<std::uint8_t>(c)]);
  return folded;
}

// Each byte folded with its accent taken off first: one or two bytes.
struct PlainSpelling {
  std::uint8_t bytes[2];
  std::uint8_t length;
};

const std::array<PlainSpelling, 256>& PlainFolds() {
  static const std::array<PlainSpelling, 256> table = [] {
    std::array<PlainSpelling, 256> folds{};
    for (unsigned c = 0; c < 256; ++c) {
      const char own[2] = {static_cast<char>(c), '\0'};
      const char* plain = cp1252::AccentFree(static_cast<unsigned char>(c));
      if (plain == nullptr) plain = own;
      PlainSpelling& spelling = folds[c];
      spelling.length = 0;
      for (; *plain != '\0' && spelling.length < 2; ++plain) {
        spelling.bytes[spelling.length++] = kFoldTable[static_cast<std::uint8_t>(*plain)];
      }
      if (c == 0) spelling.length = 1;  // never reached: texts end at their NUL
    }
    return folds;
  }();
  return table;
}

// What one query word matches among the dictionary's words.
class WordMatcher {
 public:
  // `stem` is the word without its '*' (at least one byte).
  WordMatcher(std::string_view stem, bool prefix, bool accentForms)
      : key_(Folded(stem)),
        prefix_(prefix),
        accentFree_(accentForms && !HasAccents(std::string(stem))) {
    // The first bytes a matching text can begin with: most words are turned
    // away by this one look-up.
    const auto head = static_cast<std::uint8_t>(key_[0]);
    for (unsigned c = 1; c < 256; ++c) {
      const PlainSpelling& plain = PlainFolds()[c];
      firstBytes_[c] = kFoldTable[c] == head || (accentFree_ && plain.bytes[0] == head);
    }
  }

  // Whether a dictionary pass is needed: a prefix, or accent forms to find.
  // Otherwise the word's own look-up is all it matches.
  bool expands() const { return prefix_ || accentFree_; }
  // Whether a text beginning with `c` may match.
  bool MayBeginWith(std::uint8_t c) const { return firstBytes_[c]; }

  bool Matches(const char* text) const {
    if (!firstBytes_[static_cast<std::uint8_t>(text[0])]) return false;
    return MatchesFolded(text) || (accentFree_ && MatchesWithoutAccents(text));
  }

 private:
  // The text equals the key (or begins with it, for a prefix) after folding.
  bool MatchesFolded(const char* text) const {
    std::size_t i = 0;
    for (; i < key_.size(); ++i) {
      if (text[i] == '\0' ||
          kFoldTable[static_cast<std::uint8_t>(text[i])] != static_cast<std::uint8_t>(key_[i])) {
        return false;
      }
    }
    return prefix_ || text[i] == '\0';
  }

  // The same with every accented letter of the text first spelt without its
  // accent; the text is read byte by byte, so no copy is made.
  bool MatchesWithoutAccents(const char* text) const {
    const std::array<PlainSpelling, 256>& folds = PlainFolds();
    std::size_t i = 0;
    for (; *text != '\0'; ++text) {
      const PlainSpelling& plain = folds[static_cast<std::uint8_t>(*text)];
      for (std::uint8_t k = 0; k < plain.length; ++k, ++i) {
        if (i == key_.size()) return prefix_;
        if (plain.bytes[k] != static_cast<std::uint8_t>(key_[i])) return false;
      }
    }
    return i == key_.size();
  }

  std::string key_;  // the word folded
  bool prefix_;
  bool accentFree_;  // also compared with the dictionary words' accents taken off
  std::array<bool, 256> firstBytes_{};
};

// One query word on its way into a QueryTerm.
struct PendingTerm {
  std::string text;  // as typed, '*' included
  std::string stem;  // without the '*'
  bool prefix = false;
  std::vector<const DictEntry*> entries;
  std::set<std::string> foldedTexts;  // of `entries`: equal words join once
  std::size_t matches = 0;            // every distinct word matched, beyond the kept too
};

struct PendingItem {
  std::vector<PendingTerm> terms;
  bool excluded = false;
};

// Adds the entry unless an equal word is there already. Past `limit` words
// only counts.
void AddMatch(PendingTerm& term, const DictEntry* entry, const char* text, std::size_t limit) {
  if (!term.foldedTexts.insert(Folded(text)).second) return;
  ++term.matches;
  if (term.entries.size() <= limit) term.entries.push_back(entry);
}

// The items of the tokens, their words not yet resolved.
std::vector<PendingItem> ParseTokens(const std::vector<std::string>& tokens) {
  std::vector<PendingItem> items;
  for (const std::string& token : tokens) {
    std::string_view text = token;
    PendingItem item;
    if (!text.empty() && text.front() == '-') {
      item.excluded = true;
      text.remove_prefix(1);
    }
    for (std::string& word : SplitQueryWords(text)) {
      PendingTerm term;
      term.prefix = word.back() == '*';
      term.stem = term.prefix ? word.substr(0, word.size() - 1) : word;
      term.text = std::move(word);
      item.terms.push_back(std::move(term));
    }
    if (!item.terms.empty()) items.push_back(std::move(item));
  }
  return items;
}

QueryTermsOutcome Resolve(Dictionary& dictionary, std::vector<PendingItem>& items,
                          const QueryTermOptions& options) {
  std::vector<std::pair<WordMatcher, PendingTerm*>> expanding;
  for (PendingItem& item : items) {
    for (PendingTerm& term : item.terms) {
      if (term.stem.size() > kMaxWordLength) {
        if (item.excluded) continue;  // no catalog word is that long: it cannot occur
        return Failure(Kind::kWordTooLong, term.text, term.stem.size(), kMaxWordLength);
      }
      WordMatcher matcher(term.stem, term.prefix, options.accentForms);
      if (matcher.expands()) {
        // The pass finds the word's own entry too: the first equal word in
        // file order, as a look-up does.
        expanding.emplace_back(std::move(matcher), &term);
        continue;
      }
      const DictEntry* own =
          dictionary.FindOrInsert(term.stem.c_str(), MakeWordKey(term.stem.c_str()), false);
      if (own != nullptr) AddMatch(term, own, dictionary.EntryText(*own), SIZE_MAX);
    }
  }
  if (!expanding.empty()) {
    std::array<bool, 256> anyFirst{};
    for (unsigned c = 0; c < 256; ++c) {
      for (const auto& [matcher, term] : expanding) {
        anyFirst[c] = anyFirst[c] || matcher.MayBeginWith(static_cast<std::uint8_t>(c));
      }
    }
    for (std::size_t run = 0; run < dictionary.EntryRunCount(); ++run) {
      for (const DictEntry& entry : dictionary.EntryRun(run)) {
        const char* text = dictionary.WordText(entry.wordOffset);
        if (text == nullptr) continue;  // never found by a look-up either
        if (!anyFirst[static_cast<std::uint8_t>(text[0])]) continue;
        for (auto& [matcher, term] : expanding) {
          if (!matcher.Matches(text)) continue;
          // Only a prefix's group is bounded; a word has a handful of accented forms.
          AddMatch(*term, &entry, text, term->prefix ? options.maxPrefixWords : SIZE_MAX);
        }
      }
    }
  }
  for (PendingItem& item : items) {
    for (PendingTerm& term : item.terms) {
      if (term.prefix && term.matches > options.maxPrefixWords) {
        return Failure(Kind::kPrefixTooBroad, term.text, term.matches, options.maxPrefixWords);
      }
      if (term.entries.empty() && !item.excluded) return Failure(Kind::kWordNotFound, term.text);
    }
  }
  return {};
}

}  // namespace

std::vector<std::string> SplitQueryWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsSeparatorByte(static_cast<unsigned char>(text[at]))) ++at;
    const std::size_t start = at;
    while (at < text.size() && !IsSeparatorByte(static_cast<unsigned char>(text[at]))) ++at;
    if (at == start) continue;
    const bool prefix = at < text.size() && text[at] == '*';
    words.emplace_back(text.substr(start, at - start + (prefix ? 1 : 0)));
  }
  return words;
}

std::vector<std::string> PlainQueryWords(const std::vector<std::string>& tokens) {
  std::vector<std::string> plain;
  for (const std::string& token : tokens) {
    const bool excluded = !token.empty() && token.front() == '-';
    for (std::string& word : SplitQueryWords(std::string_view(token).substr(excluded ? 1 : 0))) {
      if (word.back() == '*') word.pop_back();
      plain.push_back((excluded ? "-" : "") + word);
    }
  }
  return plain;
}

QueryTermsOutcome BuildRankedQuery(Dictionary& dictionary, const std::vector<std::string>& tokens,
                                   const QueryTermOptions& options, RankedQuery* query) {
  query->items.clear();
  try {
    std::vector<PendingItem> items = ParseTokens(tokens);
    std::size_t termCount = 0;
    for (const PendingItem& item : items) termCount += item.terms.size();
    if (termCount > kMaxQueryWords) {
      return Failure(Kind::kTooManyTerms, {}, termCount, kMaxQueryWords);
    }
    const QueryTermsOutcome outcome = Resolve(dictionary, items, options);
    if (!outcome.ok()) return outcome;

    bool anyRequired = false;
    for (PendingItem& pending : items) {
      const bool occurs =
          std::all_of(pending.terms.begin(), pending.terms.end(),
                      [](const PendingTerm& term) { return !term.entries.empty(); });
      if (!occurs) continue;  // an excluded item with a word no document holds
      QueryItem item;
      item.excluded = pending.excluded;
      for (PendingTerm& term : pending.terms) {
        item.terms.push_back(QueryTerm{std::move(term.text), std::move(term.entries)});
      }
      query->items.push_back(std::move(item));
      anyRequired = anyRequired || !pending.excluded;
    }
    if (!anyRequired) {
      query->items.clear();
      return Failure(Kind::kNoRequiredItem);
    }
    return {};
  } catch (const std::bad_alloc&) {
    query->items.clear();
    return Failure(Kind::kOutOfMemory);
  }
}

std::string QueryTermsOutcome::Sentence() const {
  switch (kind) {
    case Kind::kOk: return "";
    case Kind::kWordNotFound: return "word not found: " + word;
    case Kind::kNoRequiredItem: return "the query has no required word that is in the catalog";
    case Kind::kPrefixTooBroad:
      return "'" + word + "' stands for " + std::to_string(count) + " words; at most " +
             std::to_string(limit) + " can be searched";
    case Kind::kWordTooLong:
      return "a query word of " + std::to_string(count) + " bytes; a catalog word has at most " +
             std::to_string(limit);
    case Kind::kTooManyTerms:
      return "the query has " + std::to_string(count) + " words; at most " + std::to_string(limit) +
             " can be searched (excluded words and phrase words count too)";
    case Kind::kOutOfMemory: return "not enough memory for the query";
  }
  return "";
}

}  // namespace quorvan
