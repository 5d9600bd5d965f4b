// Test control of the host's modelling commands.
#pragma once

#include <functional>

#include "c4d.h"

namespace host {

// Answers SendModelingCommand in the host's place while set, so tests can make the command fail,
// return no array or hand back odd results; an empty function brings the host's own answer back.
using ModelingCommandHook = std::function<Bool(LONG command, ModelingCommandData& data)>;
void overrideModelingCommand(ModelingCommandHook hook);
// The host's own answer, for a hook that only alters it.
Bool hostModelingCommand(LONG command, ModelingCommandData& data);
// Modelling commands sent so far (answered by the host or by a hook).
long modelingCommandCount();

}  // namespace host
