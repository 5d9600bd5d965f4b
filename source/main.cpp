// Start-up, shut-down and the registration of the four host plug-ins.
#include "uvdraw.h"
#include "uvw.h"

namespace {

#ifdef API_R12
// The icon is made from its file just before the register call and released right after it.
template <class Register>
Bool withIcon(const char* file, Register reg) {
  AutoBitmap icon(file);
  return reg(static_cast<BaseBitmap*>(icon));
}
#else
// This level hands the icon's file name to the host.
template <class Register>
Bool withIcon(const char* file, Register reg) {
  return reg(String(file));
}
#endif

// A refused registration leaves the object with us.
template <class T>
void dropUnregistered(Bool registered, T* object) {
  if (!registered) delete object;
}

}  // namespace

Bool PluginStart() {
  if (!resource.Init()) {
    GePrint("Error initialising resources for Tessary plugin.");
    return false;
  }

  UVWObjMenu* uvwObjMenu = new (std::nothrow) UVWObjMenu;
  String help = GeLoadString(10100);
  Bool ok = withIcon("UVWObj.tif", [&](IconArg icon) {
    return RegisterCommandPlugin(ID_UVWOBJMENU, GeLoadString(10000), 0, icon, help, uvwObjMenu);
  });
  if (!ok) GePrint("Error registering UVW Object Menu plugin.");
  dropUnregistered(ok, uvwObjMenu);

  UVDrawMenu* uvDrawMenu = new (std::nothrow) UVDrawMenu;
  help = GeLoadString(10102);
  ok = withIcon("UVDraw.tif", [&](IconArg icon) {
    return RegisterCommandPlugin(ID_UVDRAWMENU, GeLoadString(10002), 0, icon, help, uvDrawMenu);
  });
  if (!ok) GePrint("Error registering UV Draw Menu plugin.");
  dropUnregistered(ok, uvDrawMenu);

  UVMapTool* uvMapTool = new (std::nothrow) UVMapTool;
  help = GeLoadString(10101);
  ok = withIcon("UVMap.tif", [&](IconArg icon) {
    return RegisterToolPlugin(ID_UVMAPTOOL, GeLoadString(10001), 0, icon, help, uvMapTool);
  });
  if (!ok) GePrint("Error registering UV Map Tool plugin.");
  dropUnregistered(ok, uvMapTool);

  ok = withIcon("UVWObjTag.tif", [&](IconArg icon) {
    String description("TuvwObj");
    return RegisterTagPlugin(ID_UVWOBJTAG, GeLoadString(10003), 0x20000009, UVWObjTag::Alloc, description, icon, 0);
  });
  if (!ok) GePrint("Error registering UVW Object Tag plugin.");

  return true;
}

Bool PluginMessage(LONG id, void* data) {
  (void)data;
  return id == 1;
}

void PluginEnd() {}
