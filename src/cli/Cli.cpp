/*
 * Parses the quorvan command line and runs the command it names. CommandError first checks the
 * command and config subcommand names by hand, so that a typo is named in the error. Then only the
 * named subcommand is registered with CLI11, its options bound to locals that stay alive until
 * dispatch. After parsing, the subcommand that reports parsed is dispatched; search first folds
 * its flags into SearchOptions. Every usage error leaves through UsageError with kExitUsage.
 */
#include "cli/Cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <ostream>

#include "cli/Commands.h"
#include "cli/QueryWords.h"

namespace quorvan::cli {

namespace {

// One line for a parse error, the way the user typed the command.
int UsageError(CliIo& io, const std::string& message) {
  // For example: "quorvan: unknown command 'serch'; commands: ... (see --help)".
  io.err << "quorvan: " << message << " (see --help)\n";
  return kExitUsage;
}

// Checks that an option's value is a whole number from `low` to `high`; the
// message names the value and the accepted range.
CLI::Validator WholeNumber(std::int64_t low, std::int64_t high) {
  const std::string range = std::to_string(low) + " to " + std::to_string(high);
  return CLI::Validator(
      [low, high, range](std::string& text) -> std::string {
        std::int64_t value = 0;
        const char* end = text.data() + text.size();
        const auto [at, error] = std::from_chars(text.data(), end, value);
        // `at != end` rejects text after the digits, which from_chars alone accepts. So "12"
        // passes, while "+12", " 12", "12x" and "" fail. "-1" parses but fails a range from 0. An
        // empty return means the value is valid.
        if (text.empty() || error != std::errc() || at != end || value < low || value > high) {
          return "'" + text + "' is not a whole number from " + range;
        }
        return "";
      },
      "N", "a whole number");
}

#ifdef QUORVAN_HAVE_SERVE
// These lists only feed the messages; CommandError decides which names are accepted.
constexpr const char* kCommands = "drive, config, index, search, check, serve";
#else
constexpr const char* kCommands = "drive, config, index, search, check";
#endif
constexpr const char* kConfigCommands = "get, set, unset, keys";

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// The commands and the config subcommands are checked before parsing, so that
// a mistyped one is named in the error (the parser would only say that a
// command is required).
std::string CommandError(const std::vector<std::string>& args) {
  if (args.empty()) return std::string("no command given; commands: ") + kCommands;
  const std::string& first = args[0];
  // Help flags pass here; the parser answers them.
  if (IsHelp(first) || first == "--help-all") return "";
  if (first == "drive" || first == "index" || first == "search") return "";
  if (first == "check") return "";
#ifdef QUORVAN_HAVE_SERVE
  if (first == "serve") return "";
#endif
  if (first == "config") {
    // "config" alone is refused here, with the list of its subcommands.
    if (args.size() < 2) return std::string("config: give one of ") + kConfigCommands;
    const std::string& second = args[1];
    if (IsHelp(second) || second == "get" || second == "set" || second == "unset" ||
        second == "keys") {
      return "";
    }
    return "config: unknown command '" + second + "'; commands: " + kConfigCommands;
  }
  // Anything starting with '-' that is not a help flag is called an option: "--verbose" as the
  // first argument gives "unknown option '--verbose'".
  return std::string(first.rfind('-', 0) == 0 ? "unknown option '" : "unknown command '") + first +
         "'; commands: " + kCommands;
}

}  // namespace

int RunQuorvan(const std::vector<std::string>& args, CliIo& io) {
  const std::string commandError = CommandError(args);
  if (!commandError.empty()) return UsageError(io, commandError);

  CLI::App app{
      "Quorvan desktop full-text search: builds a catalog of the documents on the "
      "configured drives and searches it.",
      "quorvan"};
  // Exactly one subcommand; CommandError has already made sure the first argument names one or
  // asks for help.
  app.require_subcommand(1);
  app.allow_windows_style_options(false);  // "/tmp" is a folder, not an option
  app.set_help_all_flag("--help-all", "Help for every command");
  app.footer(
      "Settings: quorvan config keys lists the known sections and keys.\n"
      "Exit status, every command: 0 done; 1 done, and the answer is no (a word not in the "
      "catalog, damage found, a key not set); 2 no catalog, or another program holds it; "
      "3 aborted; 4 failed (a file or folder that cannot be created, read or written, a failed "
      "run, a damaged catalog); 64 bad arguments.");

  // Only the command given is set up: setting up the others would cost as
  // much again at every start. Help without a command lists them all.
  const std::string& given = args[0];
  // CommandError lets a leading '-' through only for the help flags, so `every` holds just for
  // help, which must list all commands.
  const bool every = given.rfind('-', 0) == 0;  // --help, -h or --help-all
  const auto wanted = [&](const char* command) { return every || given == command; };

  // drive
  CLI::App* drive = nullptr;
  // Declared outside the `if` because the options write into it during the parse and dispatch
  // reads it afterwards.
  std::vector<std::string> driveArgs;
  if (wanted("drive")) {
    drive = app.add_subcommand("drive", "List drive mappings, or map drive X to FOLDER");
    // The parser accepts zero, one or two values; one value is refused at dispatch with its own
    // message.
    drive->add_option("X FOLDER", driveArgs, "A drive letter and the folder it stands for")
        ->expected(0, 2);
  }

  // config
  CLI::App *get = nullptr, *set = nullptr, *unset = nullptr, *keys = nullptr;
  std::string section, key, value;
  std::vector<std::string> unsetArgs;
  if (wanted("config")) {
    // No pointer to config is kept: dispatch looks only at its four subcommands.
    auto* config = app.add_subcommand("config", "Read and write the settings file QuorVan.ini");
    config->require_subcommand(1);
    get = config->add_subcommand("get", "Print the value of KEY in SECTION");
    get->add_option("SECTION", section)->required();
    get->add_option("KEY", key)->required();
    set = config->add_subcommand("set", "Set KEY in SECTION to VALUE (empty deletes KEY)");
    set->add_option("SECTION", section)->required();
    set->add_option("KEY", key)->required();
    set->add_option("VALUE", value)->required();
    unset = config->add_subcommand("unset", "Delete KEY, or the whole SECTION");
    unset->add_option("SECTION", section)->required();
    // KEY is optional: without it dispatch passes nullopt, and the whole section is deleted.
    unset->add_option("KEY", unsetArgs)->expected(0, 1);
    keys = config->add_subcommand(
        "keys", "List the key names of SECTION, one a line; without SECTION the known keys");
    keys->add_option("SECTION", section);
  }

  // index
  CLI::App* index = nullptr;
  IndexOptions indexOptions;
  if (wanted("index")) {
    index = app.add_subcommand(
        "index", "Build the catalog from the drives in the settings (the Index Generator run)");
    index->add_flag("--yes,-y", indexOptions.yes,
                    "Answer the abort question after Ctrl-C with yes");
    index->add_flag("--verbose,-v", indexOptions.verbose,
                    "List every file the run left out, with the reason");
    index->footer(
        "Exit status: 0 finished, 2 another program holds the catalog, 3 aborted, 4 the run "
        "or the save failed or the catalog folder cannot be used.");
  }

  // search
  CLI::App* search = nullptr;
  SearchOptions searchOptions;
  // The option pointers are kept so that dispatch can ask whether --newer or --older was given,
  // since 0 is a valid number of days.
  CLI::Option *newerOption = nullptr, *olderOption = nullptr;
  std::int32_t newer = 0, older = 0;
  bool html = false, json = false, noSnippets = false, exactAccents = false;
  if (wanted("search")) {
    search = app.add_subcommand("search", "Search the catalog for WORDS");
    search
        ->add_option("--where", searchOptions.query.where,
                     "Only the part of each document named NAME in the Divisions section")
        ->option_text("NAME");
    auto* distance = search
                         ->add_option("--distance", searchOptions.query.distance,
                                      "The required words within a window of N words")
                         ->option_text("N")
                         ->check(WholeNumber(0, 0x7FFFFFFF));
    search
        ->add_flag("--apart", searchOptions.query.apart,
                   "With --distance: the words must never come that close")
        ->needs(distance);
    newerOption = search->add_option("--newer", newer, "Only files changed within DAYS days")
                      ->option_text("DAYS")
                      ->check(WholeNumber(0, 0x7FFFFFFF));
    olderOption = search->add_option("--older", older, "Only files changed before DAYS days ago")
                      ->option_text("DAYS")
                      ->check(WholeNumber(0, 0x7FFFFFFF));
    // Only one date limit can be given, so at most one of the two date branches at dispatch runs.
    newerOption->excludes(olderOption);
    search->add_flag("--first-found", searchOptions.query.firstFound,
                     "The engine's own search: rank only the first HitsPerPage x HitPages "
                     "documents found (by default every matching document is ranked)");
    search->add_flag("--exact", exactAccents,
                     "Each word finds only its own spelling (by default a word without "
                     "accents also finds its accented forms)");
    search->add_option("--page", searchOptions.page, "The result page for --html (from 1)")
        ->option_text("P")
        ->check(WholeNumber(1, 0x7FFFFFFF));
    auto* htmlFlag = search->add_flag("--html", html, "Write the HTML result page");
    auto* jsonFlag = search->add_flag("--json", json, "Write one JSON object");
    // --html and --json exclude each other, so the format set at dispatch is never overwritten.
    htmlFlag->excludes(jsonFlag);
    search->add_flag("--no-snippets", noSnippets,
                     "Leave out each hit's line of its document (read again for it)");
    search
        ->add_option("WORDS", searchOptions.words,
                     "Query words, split as indexing splits text (json.dumps is two words); "
                     "word* finds every word that begins so; \"two words\" finds them in "
                     "that order, side by side; a leading '-' excludes the words of its "
                     "argument. Options go before the words; put -- before the words when one "
                     "starts with '-'")
        ->required();
    // Positionals come last. OptionAmongWords at dispatch catches an option typed after the words.
    search->positionals_at_end();
    search->footer(
        "Exit status: 0 success (also without hits), 1 a required word is not in the "
        "catalog, 2 no catalog or an index run holds it, 4 the catalog cannot be read. With "
        "--json a failure is a JSON object too, with \"error\" and \"exitCode\".");
  }

  // check
  CLI::App* check = nullptr;
  if (wanted("check")) {
    check = app.add_subcommand(
        "check", "Check the catalog's six files against their layouts and each other");
    check->footer(
        "Prints each damage found. Exit status: 0 sound, 1 damaged, 2 no catalog or an index "
        "run holds it.");
  }

#ifdef QUORVAN_HAVE_SERVE
  // serve
  CLI::App* serve = nullptr;
  ServeOptions serveOptions;
  if (wanted("serve")) {
    serve = app.add_subcommand(
        "serve", "Serve the search page on http://127.0.0.1:PORT/ for a browser, until Ctrl-C");
    // 0 passes WholeNumber and asks for any free port.
    serve->add_option("--port", serveOptions.port, "The port (default 8765; 0: any free port)")
        ->option_text("N")
        ->check(WholeNumber(0, 65535));
    serve
        ->add_option("--bind", serveOptions.bind,
                     "The address to listen on: only 127.0.0.1 (loopback) is accepted")
        ->option_text("ADDRESS");
  }
#endif

  // CLI11's vector form of parse takes the arguments in reverse order, last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    io.out << app.help();  // the help of the command that was given
    return kExitOk;
  } catch (const CLI::CallForAllHelp&) {
    io.out << app.help("", CLI::AppFormatMode::All);
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    return UsageError(io, e.what());
  }

  // A pointer is null when its subcommand was not registered, so it is tested before parsed().
  if (drive != nullptr && drive->parsed()) {
    if (driveArgs.empty()) return ListDrivesCommand(io);
    if (driveArgs.size() != 2) return UsageError(io, "drive: give a drive letter and a folder");
    return MapDriveCommand(io, driveArgs[0], driveArgs[1]);
  }
  if (get != nullptr && get->parsed()) return ConfigGet(io, section, key);
  if (set != nullptr && set->parsed()) return ConfigSet(io, section, key, value);
  if (unset != nullptr && unset->parsed()) {
    return ConfigUnset(io, section,
                       unsetArgs.empty() ? std::nullopt : std::optional<std::string>(unsetArgs[0]));
  }
  if (keys != nullptr && keys->parsed()) return ConfigKeys(io, section);
  if (index != nullptr && index->parsed()) return IndexCommand(io, indexOptions);
  if (search != nullptr && search->parsed()) {
    const std::string misplaced = OptionAmongWords(searchOptions.words);
    // A "--" anywhere in the arguments marks words starting with '-' as words, so no misplaced
    // option is reported then.
    if (!misplaced.empty() && std::find(args.begin(), args.end(), "--") == args.end()) {
      return UsageError(
          io, "search: '" + misplaced + "' follows the query words; put options before the words");
    }
    if (newerOption->count() > 0) {
      searchOptions.query.dateMode = DateMode::kNewer;
      searchOptions.query.days = newer;
    }
    if (olderOption->count() > 0) {
      searchOptions.query.dateMode = DateMode::kOlder;
      searchOptions.query.days = older;
    }
    if (html) searchOptions.format = SearchOptions::Format::Html;
    if (json) searchOptions.format = SearchOptions::Format::Json;
    // Both flags have a negative sense on the command line; SearchOptions keeps the positive one.
    searchOptions.snippets = !noSnippets;
    searchOptions.query.accentForms = !exactAccents;
    return SearchCommand(io, searchOptions);
  }
  if (check != nullptr && check->parsed()) return CheckCommand(io);
#ifdef QUORVAN_HAVE_SERVE
  if (serve != nullptr && serve->parsed()) {
    const std::string& bind = serveOptions.bind;
    if (!bind.empty() && bind != "127.0.0.1" && bind != "localhost") {
      io.err << "quorvan: serve: --bind: '" << bind
             << "' is not the loopback address; the search page is served on 127.0.0.1 only "
                "(see --help)\n";
      return kExitUsage;
    }
    // A program that cannot serve leaves io.serve empty; serve then exits with kExitFailed, not
    // with a usage error.
    if (!io.serve) {
      io.err << "quorvan: serve: this program cannot serve the search page\n";
      return kExitFailed;
    }
    // Passes the original arguments, not the reversed copy.
    return io.serve(io, args, serveOptions);
  }
#endif
  // Reached when the parse succeeded but no registered subcommand reports parsed.
  return UsageError(io, "no command given");
}

}  // namespace quorvan::cli
