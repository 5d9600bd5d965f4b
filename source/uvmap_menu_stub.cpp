// Placeholder for the viewport menu until its drawing lands; it draws nothing.
#include "uvw.h"

void UVMapTool::drawMenu(BaseDraw* bd, LONG type, LONG axis) {
  (void)bd;
  (void)type;
  (void)axis;
}
