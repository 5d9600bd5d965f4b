// GeResource, strings and bitmaps: the host reads the plug-in's res/ folder for it.
#include "host.h"
#include "host_alloc.h"
#include "host_resource.h"
#include "scene_access.h"

namespace {
// Loads a plug-in's resource folder and hands out its strings and bitmaps. GeResource::Init reads
// the folder into a PluginResources that the GeResource owns, and this pointer shows the same
// object to the rest of the host without owning it. It follows the latest successful Init and is
// cleared when that resource is freed.
const host::PluginResources* started = nullptr;
}  // namespace

const host::PluginResources* host::startedResources() { return started; }

Bool GeResource::Init(const String& pluginFolder) {
  // Drops the old resources first, so a failed Init leaves the object empty, not with the previous
  // folder's strings.
  Free();
  if (!pluginFolder.Content()) {
    host::diagnose("resource: no plug-in folder");
    return false;
  }
  host::PluginResources* loaded = new (std::nothrow) host::PluginResources;
  if (!loaded) return false;
  std::string error;
  if (!host::loadPluginResources(pluginFolder.str(), *loaded, error)) {
    host::diagnose(error);
    delete loaded;
    return false;
  }
  for (const std::string& w : loaded->warnings) host::diagnose(w);
  data_ = loaded;
  folder_ = pluginFolder;
  started = loaded;
  return true;
}

void GeResource::Free() {
  // Another GeResource may have been started since; its pointer must stay.
  if (started == data_) started = nullptr;
  delete data_;
  data_ = nullptr;
  folder_ = String();
}

String GeResource::LoadString(LONG id) const {
  // Noted before the lookup, so ids without a string are recorded too.
  host::noteStringLoad(id);
  if (!data_) return String();
  auto it = data_->strings.find(id);
  return it == data_->strings.end() ? String() : String(it->second);
}

BaseBitmap* LoadBitmapFile(const String& path) {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  std::string error;
  if (!host::loadImageRGBA(path.str(), w, h, rgba, error)) {
    // Bitmaps are the plug-ins' icons: one that can't be had is left out, and said so.
    host::diagnose("icon " + error + "; left out");
    return nullptr;
  }
  BaseBitmap* bmp = BaseBitmap::Alloc();
  if (!bmp || !bmp->Init(w, h, 32)) {
    // Covers both failures: bmp is null if Alloc failed, and Free accepts that.
    BaseBitmap::Free(bmp);
    return nullptr;
  }
  // Replaces the zeroed buffer from Init with the decoded pixels, without copying them.
  bmp->Pixels() = std::move(rgba);
  bmp->SetSourceFile(path);
  return bmp;
}

AutoBitmap::AutoBitmap(const String& name) : bmp_(LoadBitmapFile(String(host::pluginIconFile(name.str())))) {}
