#include "kits/epub/EpubReader.h"

#include <map>
#include <new>
#include <set>
#include <vector>

#include "kits/common/XmlReader.h"
#include "kits/common/ZipReader.h"

namespace quorvan::kits {

namespace {

constexpr std::string_view kContainerPath = "META-INF/container.xml";
constexpr std::string_view kEncryptionPath = "META-INF/encryption.xml";
constexpr std::string_view kPackageMediaType = "application/oebps-package+xml";

KitError Fail(KitStep step, unsigned line) { return KitError(KitModule::Epub, step, line); }

// The name without its namespace prefix: books spell the package's elements
// with or without one ("opf:item", "item").
std::string_view LocalName(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether a spine item of this media type holds markup the caller reads: the
// XHTML and HTML content documents, also other XML ones (SVG, DTBook); not
// images and the like. An item without a type is tried.
bool IsMarkup(std::string_view mediaType) {
  return mediaType.empty() || mediaType.find("html") != std::string_view::npos ||
         mediaType.find("xml") != std::string_view::npos;
}

struct ManifestItem {
  std::string href;
  std::string mediaType;
};

// One book being read; owns the archive's directory and the byte budget.
class BookReader {
 public:
  BookReader(Bytes archive, EpubContentReader& reader, const EpubLimits& limits)
      : zip_(archive, limits.maxContentBytes), reader_(reader), limits_(limits) {}

  KitError Read() {
    if (KitError e = zip_.Open(); e.failed()) return e.InModule(KitModule::Epub);
    if (zip_.Entries().size() > limits_.maxMembers) return Fail(KitStep::EpubCeiling, __LINE__);
    // Found by name through a map: a spine of many items in an archive of
    // many members must not cost their product.
    for (const ZipEntry& entry : zip_.Entries()) members_.emplace(entry.name, &entry);
    std::string packagePath;
    if (KitError e = FindPackage(packagePath); e.failed()) return e;
    if (KitError e = ReadPackage(packagePath); e.failed()) return e;
    if (KitError e = ReadEncryptedPaths(); e.failed()) return e;
    const std::string base = packagePath.substr(0, packagePath.rfind('/') + 1);
    std::vector<std::string> documents;
    for (const std::string& idref : spine_) {
      const auto item = manifest_.find(idref);
      if (item == manifest_.end() || !IsMarkup(item->second.mediaType)) continue;
      std::string path = epub::ResolveHref(base, item->second.href);
      if (path.empty() || Member(path) == nullptr) continue;
      // Checked for the whole spine before any document is handed over, so
      // that a protected book gives no scrambled text at all.
      if (encrypted_.count(path) != 0) return Fail(KitStep::EpubEncrypted, __LINE__);
      documents.push_back(std::move(path));
    }
    for (const std::string& title : metadata_) reader_.Metadata(title);
    std::string bytes;
    for (const std::string& path : documents) {
      if (KitError e = Extract(path, bytes); e.failed()) return e;
      reader_.ContentDocument(path, bytes);
    }
    return {};
  }

 private:
  // The first member of that name, or nullptr.
  const ZipEntry* Member(std::string_view name) const {
    const auto found = members_.find(name);
    return found == members_.end() ? nullptr : found->second;
  }

  // A member's bytes, counted against the book's budget.
  KitError Extract(std::string_view path, std::string& out) {
    const ZipEntry* member = Member(path);
    if (member == nullptr) return Fail(KitStep::ZipMemberMissing, __LINE__);
    if (KitError e = zip_.Extract(*member, out); e.failed()) return e.InModule(KitModule::Epub);
    unpacked_ += out.size();
    if (unpacked_ > limits_.maxContentBytes) return Fail(KitStep::EpubCeiling, __LINE__);
    return {};
  }

  // The package document's path: the first rootfile of the package media
  // type in the container (any rootfile when none has that type).
  KitError FindPackage(std::string& path) {
    if (!FindRoot()) return Fail(KitStep::EpubContainer, __LINE__);
    std::string container;
    if (KitError e = Extract(root_ + std::string(kContainerPath), container); e.failed()) return e;
    XmlReader xml(container, limits_.maxXmlDepth);
    std::string untyped;
    for (XmlReader::Event event = xml.Next(); event != XmlReader::Event::End; event = xml.Next()) {
      if (event == XmlReader::Event::Error) return xml.Error().InModule(KitModule::Epub);
      if (event != XmlReader::Event::StartElement || LocalName(xml.Name()) != "rootfile") continue;
      const std::string_view fullPath = xml.Attribute("full-path");
      if (fullPath.empty()) continue;
      if (xml.Attribute("media-type") == kPackageMediaType) {
        path = root_ + std::string(fullPath);
        return {};
      }
      if (untyped.empty()) untyped = fullPath;
    }
    if (untyped.empty()) return Fail(KitStep::EpubContainer, __LINE__);
    path = root_ + untyped;
    return {};
  }

  // The book's root folder in the archive: "" for a well-made book. A book
  // zipped together with its folder ("epub/META-INF/container.xml") has its
  // root in that folder; the shallowest container found counts.
  bool FindRoot() {
    if (Member(kContainerPath) != nullptr) return true;
    const std::string nested = "/" + std::string(kContainerPath);
    bool found = false;
    for (const ZipEntry& entry : zip_.Entries()) {
      const std::string& name = entry.name;
      if (name.size() <= nested.size() ||
          name.compare(name.size() - nested.size(), nested.size(), nested) != 0) {
        continue;
      }
      const std::string root = name.substr(0, name.size() - kContainerPath.size());
      if (!found || root.size() < root_.size()) root_ = root;
      found = true;
    }
    return found;
  }

  // The metadata's titles and creators, the manifest and the spine.
  KitError ReadPackage(const std::string& path) {
    if (Member(path) == nullptr) return Fail(KitStep::EpubPackage, __LINE__);
    std::string package;
    if (KitError e = Extract(path, package); e.failed()) return e;
    XmlReader xml(package, limits_.maxXmlDepth);
    bool hasManifest = false, hasSpine = false;
    std::size_t metadataDepth = 0;  // the depth of the open <metadata>, 0 outside it
    std::size_t textDepth = 0;      // the depth of the open title or creator, 0 outside one
    for (XmlReader::Event event = xml.Next(); event != XmlReader::Event::End; event = xml.Next()) {
      if (event == XmlReader::Event::Error) return xml.Error().InModule(KitModule::Epub);
      if (event == XmlReader::Event::EndElement) {
        if (xml.Depth() < textDepth) textDepth = 0;
        if (xml.Depth() < metadataDepth) metadataDepth = 0;
        continue;
      }
      if (event == XmlReader::Event::Text) {
        if (textDepth != 0) metadata_.back().append(xml.Text());
        continue;
      }
      const std::string_view name = LocalName(xml.Name());
      if (name == "metadata") {
        metadataDepth = xml.Depth();
      } else if (metadataDepth != 0 && textDepth == 0 && (name == "title" || name == "creator")) {
        textDepth = xml.Depth();
        metadata_.emplace_back();
      } else if (name == "manifest") {
        hasManifest = true;
      } else if (name == "spine") {
        hasSpine = true;
      } else if (name == "item") {
        // The first item of an id counts, as a lookup by id finds it.
        manifest_.emplace(std::string(xml.Attribute("id")),
                          ManifestItem{std::string(xml.Attribute("href")),
                                       std::string(xml.Attribute("media-type"))});
      } else if (name == "itemref") {
        if (spine_.size() == limits_.maxSpineItems) return Fail(KitStep::EpubCeiling, __LINE__);
        spine_.emplace_back(xml.Attribute("idref"));
      }
    }
    if (!hasManifest || !hasSpine) return Fail(KitStep::EpubPackage, __LINE__);
    return {};
  }

  // The archive paths META-INF/encryption.xml lists as encrypted.
  KitError ReadEncryptedPaths() {
    const std::string encryptionPath = root_ + std::string(kEncryptionPath);
    if (Member(encryptionPath) == nullptr) return {};
    std::string encryption;
    if (KitError e = Extract(encryptionPath, encryption); e.failed()) return e;
    XmlReader xml(encryption, limits_.maxXmlDepth);
    for (XmlReader::Event event = xml.Next(); event != XmlReader::Event::End; event = xml.Next()) {
      if (event == XmlReader::Event::Error) return xml.Error().InModule(KitModule::Epub);
      if (event == XmlReader::Event::StartElement && LocalName(xml.Name()) == "CipherReference") {
        encrypted_.insert(epub::ResolveHref(root_, xml.Attribute("URI")));
      }
    }
    return {};
  }

  ZipReader zip_;
  std::map<std::string_view, const ZipEntry*> members_;  // the first member of each name
  EpubContentReader& reader_;
  const EpubLimits& limits_;
  std::uint64_t unpacked_ = 0;
  std::string root_;  // the folder holding META-INF/, with its '/'; empty at the archive root
  std::vector<std::string> metadata_;
  std::map<std::string, ManifestItem, std::less<>> manifest_;
  std::vector<std::string> spine_;
  std::set<std::string, std::less<>> encrypted_;
};

}  // namespace

namespace epub {

std::string ResolveHref(std::string_view base, std::string_view href) {
  href = href.substr(0, href.find_first_of("#?"));
  const std::size_t colon = href.find(':');
  if (colon != std::string_view::npos && colon < href.find('/')) return "";  // "http:", "data:"
  if (!href.empty() && href.front() == '/') base = {};  // from the archive root
  std::string decoded;
  for (std::size_t i = 0; i < href.size(); ++i) {
    if (href[i] == '%' && i + 2 < href.size() && HexDigit(href[i + 1]) >= 0 &&
        HexDigit(href[i + 2]) >= 0) {
      decoded.push_back(static_cast<char>(HexDigit(href[i + 1]) * 16 + HexDigit(href[i + 2])));
      i += 2;
    } else {
      decoded.push_back(href[i]);
    }
  }
  const std::string joined = std::string(base) + decoded;
  std::vector<std::string_view> steps;
  std::string_view rest(joined);
  for (;;) {
    const std::size_t slash = rest.find('/');
    const std::string_view step = rest.substr(0, slash);
    if (step == "..") {
      if (steps.empty()) return "";
      steps.pop_back();
    } else if (!step.empty() && step != ".") {
      steps.push_back(step);
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  std::string path;
  for (std::string_view step : steps) {
    if (!path.empty()) path.push_back('/');
    path.append(step);
  }
  return path;
}

}  // namespace epub

KitError ReadEpub(Bytes archive, EpubContentReader& reader, const EpubLimits& limits) {
  try {
    return BookReader(archive, reader, limits).Read();
  } catch (const std::bad_alloc&) {
    return Fail(KitStep::EpubCeiling, __LINE__);
  }
}

}  // namespace quorvan::kits
