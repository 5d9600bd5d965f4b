// A UVW object made by the UVW Object Menu command, with its tag, for the tag's tests.
#pragma once

#include <gtest/gtest.h>

#include "c4d.h"
#include "host.h"
#include "uvw.h"

struct MadeUVWObject {
  PolygonObject* uvw = nullptr;
  BaseTag* tag = nullptr;
  UVWObjTag* data = nullptr;
  BaseContainer* bc = nullptr;
  UVWTag* copyTag = nullptr;  // the UVW tag copy on the UVW object
};

// Inserts source (with its UVW tag) into doc, makes it active and runs the menu command on it.
inline MadeUVWObject makeUVWObject(BaseDocument* doc, PolygonObject* source) {
  MadeUVWObject m;
  doc->InsertObject(source, nullptr, nullptr);
  doc->SetActiveObject(source);
  EXPECT_TRUE(host::runCommand(ID_UVWOBJMENU, doc).result);
  m.uvw = static_cast<PolygonObject*>(doc->GetActiveObject());
  m.tag = m.uvw->GetTag(ID_UVWOBJTAG);
  m.data = static_cast<UVWObjTag*>(m.tag->GetNodeData());
  m.bc = m.tag->GetDataInstance();
  m.copyTag = static_cast<UVWTag*>(m.uvw->GetTag(Tuvw));
  return m;
}
