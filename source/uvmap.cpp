// The UV map tool, its settings panel and the shared constants.
#include "uvw.h"

// Set in this order at library load; orient is built from the axes already set, so its negated
// zero components are negative zeros.
Vector zero(0, 0, 0);
Vector axisX(1, 0, 0);
Vector axisY(0, 1, 0);
Vector axisZ(0, 0, 1);
Vector one(1, 1, 1);
Vector mapColor(Real(0.7), 0, Real(1.0));
Vector handleColor(Real(1.0), Real(0.6), 0);
Vector selectColor(1, 1, 0);
Vector selectedColor(1, 0, 0);
Matrix orient[6] = {
    Matrix(zero, axisX, axisY, axisZ),    // +X
    Matrix(zero, -axisX, axisY, -axisZ),  // -X
    Matrix(zero, axisY, -axisX, axisZ),   // +Y
    Matrix(zero, -axisY, axisX, axisZ),   // -Y
    Matrix(zero, axisZ, axisY, -axisX),   // +Z
    Matrix(zero, -axisZ, axisY, axisX),   // -Z
};

UVMapTool::~UVMapTool() {}

// Placeholders until the tool's behaviour is built.
Bool UVMapTool::InitTool(BaseDocument* doc, BaseContainer& settings, BaseThread* bt) {
  (void)doc, (void)settings, (void)bt;
  return false;
}
LONG UVMapTool::GetState(BaseDocument* doc) {
  (void)doc;
  return 0;
}
SubDialog* UVMapTool::AllocSubDialog(BaseContainer* bc) {
  (void)bc;
  return nullptr;
}

UVMapDlg::~UVMapDlg() {}
