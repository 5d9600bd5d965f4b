// The UV Draw Menu command and its dialog.
#include "uvdraw.h"

UVDrawMenu::~UVDrawMenu() {}
