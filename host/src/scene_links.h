// Link resolution between the container code and the scene code.
#pragma once

#include <cstdint>

#include "c4d_scene.h"

// The live node with this serial, in doc (any document when doc is null), matching instanceOf
// (0: any type); null when there is none.
BaseList2D* resolveLink(uint64_t serial, const BaseDocument* doc, LONG instanceOf);
