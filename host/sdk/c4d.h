// The host interface, everything a plug-in includes.
#pragma once

#include "c4d_basedraw.h"
#include "c4d_clipmap.h"
#include "c4d_container.h"
#include "c4d_gui.h"
#include "c4d_memory.h"
#include "c4d_modeling.h"
#include "c4d_plugin.h"
#include "c4d_scene.h"
#include "c4d_select.h"
#include "c4d_types.h"
