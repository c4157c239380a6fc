// The index run: an enumeration thread walks the configured drives and queues
// every file that has a filter; the caller's thread registers and indexes the
// files one by one, keeps the view's counters up to date and honours an abort.

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "filters/ExtensionMap.h"
#include "indexing/FileQueue.h"
#include "indexing/IndexRun.h"
#include "indexing/IndexView.h"
#include "indexing/Indexer.h"
#include "indexing/ReadAhead.h"
#include "platform/DirectorySearch.h"
#include "platform/FileOps.h"
#include "settings/SettingsFile.h"
#include "store/Catalog.h"

namespace quorvan {

namespace {

constexpr std::uint32_t kShowEvery = 10;
// Files taken ahead of the one being added, per reading worker, and the bytes
// the documents read ahead may hold: enough to keep every worker busy while
// one long document is added, little next to the catalog's own memory.
constexpr std::size_t kFilesAheadPerWorker = 4;
constexpr std::size_t kReadAheadBytes = std::size_t{256} << 20;
constexpr std::int32_t kMostWorkers = 64;
constexpr std::size_t kMaxPathLength = kMaxPath - 1;  // characters before the NUL

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "index"/"Workers": how many threads read documents; 0 or less (the
// default) one per processor core.
std::int32_t ReadingWorkers(const std::string& settingsPath) {
  std::int32_t workers = SettingsFile::ReadInt(settingsPath, "index", "Workers", 0);
  if (workers <= 0) workers = static_cast<std::int32_t>(std::thread::hardware_concurrency());
  return std::clamp(workers, 1, kMostWorkers);
}

}  // namespace

IndexRun::IndexRun(Catalog& catalog, Indexer& indexer, ExtensionMap& extensions,
                   const std::string& settingsPath)
    : catalog_(catalog), indexer_(indexer), extensions_(extensions), settingsPath_(settingsPath) {}

IndexRun::~IndexRun() = default;

void IndexRun::SetQueueLimits(std::int32_t pauseAbove, std::int32_t resumeAt,
                              std::chrono::milliseconds checkInterval,
                              FileQueue::WaitListener waitListener) {
  queuePauseAbove_ = pauseAbove;
  queueResumeAt_ = resumeAt;
  queueCheckInterval_ = checkInterval;
  queueWaitListener_ = std::move(waitListener);
}

Result IndexRun::Run(IndexView* view) {
  if (!catalog_.initialised()) return result::NotInitialised;
  indexer_.SetDocumentsIndexed(0);
  filesFound_.store(0);  // the thread resets it too; this keeps stale counts off the view
  abort_.store(false);
  indexer_.ClearPending();
  Result last = result::Ok;
  view_ = view;

  std::thread enumerator;
  std::unique_ptr<ReadAhead> readAhead;
  try {
    extensions_.Load(settingsPath_);
    fileQueue_ = std::make_unique<FileQueue>(queuePauseAbove_, queueResumeAt_, queueCheckInterval_,
                                             queueWaitListener_);
    try {
      enumerator = std::thread([this] { EnumerateDrives(); });
    } catch (const std::system_error&) {
      fileQueue_->Finish();  // no thread: nothing is found
    }
    const std::uintptr_t hostWindow = view_ != nullptr ? view_->HostWindow() : 0;
    for (FilterKind kind :
         {kFilterText, kFilterWord, kFilterExcel, kFilterHtml, kFilterPdf, kFilterEpub}) {
      indexer_.SetFilter(kind, MakeFilter(filterFactory_, kind, hostWindow));
    }
    readAhead = StartReadAhead(ReadingWorkers(settingsPath_), hostWindow);
  } catch (const std::bad_alloc&) {
    // Without a queue or its filters the run cannot go on; stop the walk.
    abort_.store(true);
    last = result::OutOfMemory;
  }

  // A long document lets the view's messages through while it is read, so
  // that an abort (the Abort button, an end signal) stops it there; what was
  // read of it up to then is indexed.
  indexer_.SetStopCheck([this] {
    if (view_ != nullptr) view_->DispatchMessages();
    return abort_.load();
  });
  if (fileQueue_) {
    std::uint32_t lastShownFound = 0;
    FoundFile entry;
    while (readAhead ? readAhead->Next(&entry) : fileQueue_->Pop(&entry)) {
      if (filesFound_.load() >= lastShownFound + kShowEvery) ShowFound(&lastShownFound);
      if (view_ != nullptr) view_->DispatchMessages();
      if (abort_.load()) {
        fileQueue_->Clear();
        indexer_.ClearPending();
        continue;
      }
      IndexFoundFile(entry, readAhead.get(), &last, &lastShownFound);
      if (catalog_.wordIndex() != nullptr && catalog_.wordIndex()->occurrencesLost()) {
        last = StopAtCatalogLimit();
      }
    }
    // A request that came while the last document was read (the Abort button,
    // an end signal that cut its read short) is answered, not lost to the end.
    if (view_ != nullptr && !abort_.load()) view_->DispatchMessages();
  }
  readAhead.reset();
  if (enumerator.joinable()) enumerator.join();
  indexer_.SetStopCheck(nullptr);

  if (view_ != nullptr) {
    view_->ShowFilesFound(static_cast<std::int32_t>(filesFound_.load()));
    view_->ShowDocumentsIndexed(indexer_.documentsIndexed());
  }
  indexer_.ClearFilters();
  fileQueue_.reset();
  extensions_.Clear();
  view_ = nullptr;
  return last;
}

Result IndexRun::StopAtCatalogLimit() {
  // Every later document would lose its words too: the run ends here rather
  // than after the whole walk, and fails, so the catalog it was to replace
  // stays as it is.
  abort_.store(true);
  fileQueue_->Clear();
  indexer_.ClearPending();
  if (view_ != nullptr) {
    try {
      view_->ReportError(
          "The catalog cannot take more: " + catalog_.wordIndex()->lossReason() + ".",
          "Catalog limit reached");
    } catch (...) {
    }
  }
  return result::WriteFailed;
}

void IndexRun::ShowFound(std::uint32_t* lastShownFound) {
  *lastShownFound = filesFound_.load();
  if (view_ != nullptr) view_->ShowFilesFound(static_cast<std::int32_t>(*lastShownFound));
}

std::unique_ptr<ReadAhead> IndexRun::StartReadAhead(std::int32_t workers,
                                                    std::uintptr_t hostWindow) {
  if (workers <= 1) return nullptr;  // one thread reads and adds, as it always did
  // The workers' own filters, of the kinds whose filters may run on any
  // thread; the run's thread reads the other kinds itself.
  std::vector<ReadAhead::WorkerFilters> filters(static_cast<std::size_t>(workers));
  bool any = false;
  for (std::int32_t kind = 0; kind < kFilterNone; ++kind) {
    const DocumentFilter* own = indexer_.filter(kind);
    if (own == nullptr || !own->RunsOnAnyThread()) continue;
    any = true;
    for (ReadAhead::WorkerFilters& worker : filters)
      worker[kind] = MakeFilter(filterFactory_, static_cast<FilterKind>(kind), hostWindow);
  }
  if (!any) return nullptr;
  ReadAhead::Limits limits;
  limits.window = kFilesAheadPerWorker * static_cast<std::size_t>(workers);
  limits.byteBudget = kReadAheadBytes;
  auto readAhead = std::make_unique<ReadAhead>(*fileQueue_, std::move(filters), abort_, limits);
  try {
    readAhead->Start();
  } catch (const std::system_error&) {
    return nullptr;  // no thread to read with: the run's thread reads alone
  }
  return readAhead;
}

void IndexRun::IndexFoundFile(const FoundFile& entry, ReadAhead* readAhead, Result* last,
                              std::uint32_t* lastShownFound) {
  try {
    FileMapRecord* record = nullptr;
    const char* storedPath = nullptr;
    *last = catalog_.fileTable()->Add(entry.path, &record, &storedPath);
    if (result::Failed(*last)) return;
    indexer_.SetPendingDocument(record, storedPath, entry.kind, entry.find.sizeHigh,
                                entry.find.sizeLow);
    const ReadyDocument* ready = nullptr;
    if (readAhead != nullptr) {
      ready = readAhead->Await([this] {
        if (view_ != nullptr) view_->DispatchMessages();
      });
    }
    if ((ready != nullptr ? indexer_.Commit(*ready) : indexer_.IndexDocument()) == 1) {
      if (indexer_.lastSkipped()) {
        Skipped(indexer_.lastSkipReason() == OpenFailure::ByteOrderMark ? SkipReason::ByteOrderMark
                                                                        : SkipReason::Unreadable,
                entry.path, indexer_.lastReadProblem());
      } else if (!indexer_.lastReadProblem().empty()) {
        Skipped(SkipReason::IndexedWithoutText, entry.path, indexer_.lastReadProblem());
      }
      const std::int32_t indexed = indexer_.documentsIndexed() + indexer_.pendingCount();
      indexer_.SetDocumentsIndexed(indexed);
      if (indexed % static_cast<std::int32_t>(kShowEvery) == 0) {
        if (filesFound_.load() >= *lastShownFound) ShowFound(lastShownFound);
        // The view may hold the run here (a test's gate): an abort pressed
        // meanwhile is seen at the next file's message dispatch.
        if (view_ != nullptr) view_->ShowDocumentsIndexed(indexed);
      }
    }
    indexer_.ClearPending();
  } catch (...) {
    // One document must not end the run: report it and go on with the next.
    indexer_.ClearPending();
    if (view_ != nullptr) {
      try {
        view_->ReportError(std::string("Error compiling '") + entry.path + "'",
                           "Critical Error Occurred");
      } catch (...) {
      }
    }
  }
}

int IndexRun::EnumerateDrives() {
  try {
    const std::string drives = SettingsFile::ReadString(settingsPath_, "index", "drives", "", 32);
    filesFound_.store(0);
    bool walked[26] = {};
    FolderSet entered;  // across drives too: two drives may map one folder
    for (char letter : drives) {
      if (abort_.load()) break;
      if (!IsDriveLetter(letter)) continue;  // names no drive: walks nothing
      // Each drive once: "Ss" or "SSSS" must not register its files twice.
      const int drive = (letter | 0x20) - 'a';
      if (walked[drive]) continue;
      walked[drive] = true;
      WalkDirectory(std::string{letter, ':', '\\'}, entered);
    }
  } catch (...) {
    // The walk stops quietly; what was queued is still indexed.
  }
  fileQueue_->Finish();
  return 0;
}

int IndexRun::WalkDirectory(const std::string& folder, FolderSet& entered) {
  // A folder reached again through a link (below itself, or from another
  // branch) would be walked without end or have its files indexed twice:
  // enter each folder once per run.
  platform::FileIdentity identity;
  if (platform::IdentityOf(folder, &identity) &&
      !entered.emplace(identity.device, identity.index).second) {
    return 0;
  }
  if (platform::IsOnKernelFileSystem(folder)) {
    Skipped(SkipReason::KernelFile, folder);
    return 0;
  }
  WalkEntries(folder, entered);
  return 0;
}

void IndexRun::WalkEntries(const std::string& folder, FolderSet& entered) {
  std::string prefix = folder;
  if (prefix.empty() || prefix.back() != '\\') prefix += '\\';
  const std::string pattern = prefix + "*.*";
  if (pattern.size() > kMaxPathLength) {  // too deep for the path buffers
    Skipped(SkipReason::PathTooLong, folder);
    return;
  }

  platform::DirectorySearch search;
  if (!search.Start(pattern)) {
    if (search.unreadable()) Skipped(SkipReason::FolderUnread, folder);
    return;
  }
  platform::FindRecord found;
  while (search.Next(&found)) {
    if (abort_.load()) break;
    if (std::strcmp(found.name, ".") == 0 || std::strcmp(found.name, "..") == 0) continue;
    if ((found.attributes & platform::kAttributeSystem) != 0) continue;
    const std::string path = prefix + found.name;
    if (path.size() > kMaxPathLength) {
      Skipped(SkipReason::PathTooLong, path);
      continue;
    }
    if (found.IsDirectory()) {
      WalkDirectory(path, entered);
      continue;
    }
    const FilterKind kind = extensions_.KindFor(found.name);
    if (kind == kFilterNone) {
      Skipped(SkipReason::NoFilter, path);
      continue;
    }
    // The kernel's files pass for regular ones (a link to /proc/kmsg) but
    // are no documents, and reading one may never end.
    if (platform::IsOnKernelFileSystem(path)) {
      Skipped(SkipReason::KernelFile, path);
      continue;
    }
    FoundFile file;
    file.find = found;
    std::memcpy(file.path, path.c_str(), path.size() + 1);
    file.kind = kind;
    filesFound_.fetch_add(1);
    fileQueue_->Push(file);
  }
  for (const std::string& name : search.LeftOut())
    Skipped(SkipReason::NameNotListed, prefix + name);
}

void IndexRun::Skipped(SkipReason reason, const std::string& path,
                       const std::string& detail) const {
  if (!skipListener_) return;
  try {
    skipListener_(reason, path, detail);
  } catch (...) {
    // A listener that fails must not end the walk or the run.
  }
}

}  // namespace quorvan
