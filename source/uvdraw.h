// The UV Draw Menu command: draws an object's UV layout into a bitmap.
#pragma once

#include "c4d.h"

class UVDrawMenu : public CommandData, public GeModalDialog {
 public:
  UVDrawMenu() = default;
  ~UVDrawMenu() override;

  BaseObject* object = nullptr;
  UVWTag* uvwTag = nullptr;
  LONG selCount = 0;
  LONG width = 1000;
  LONG height = 1000;
  Bool filled = false;
};
