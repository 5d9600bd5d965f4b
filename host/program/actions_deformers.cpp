// Script actions for deformers: adding one under an object and switching it on and off.
#include <cmath>
#include <cstdio>

#include "script.h"

namespace {

// Radians in one degree: a bend typed as 90 is stored as about 1.5708.
const double kDegree = 3.14159265358979323846 / 180.0;

// Looks the object up by name, then tests the OBJECT_MODIFIER bit of its info flags, so naming
// another kind of object ends in a script error before anything is switched.
BaseObject* findDeformer(script::Context& ctx, const std::string& name) {
  BaseObject* op = script::findObject(ctx, name);
  if (!(op->GetInfo() & OBJECT_MODIFIER)) throw script::Error("'" + name + "' is not a deformer");
  return op;
}

// The parent, kind, strength and length are read and checked before Alloc, so a bad one throws
// while there is no new object to free.
void addDeformer(script::Context& ctx, const script::Args& args) {
  args.expectAtMost(5);
  BaseObject* parent = script::findObject(ctx, args.word(0));
  const std::string& kind = args.word(1);
  LONG type;
  if (kind == "bend") type = Obend;
  else if (kind == "taper") type = Otaper;
  else throw script::Error("unknown deformer kind '" + kind + "' (bend or taper)");
  const double strength = args.number(2);
  const double length = args.size() > 3 ? args.number(3) : 1.0;
  // Written as a negated comparison so that NaN is refused as well as 0 and negatives: NaN > 0 is
  // false.
  if (!(length > 0)) throw script::Error("the span length must be above 0");

  BaseObject* d = BaseObject::Alloc(type);
  if (!d) throw script::Error("out of memory");
  if (args.size() > 4) d->SetName(args.word(4));
  BaseContainer* bc = d->GetDataInstance();
  // Only the bend's strength is an angle and is turned into radians. A taper of 0.5 is stored as
  // 0.5.
  bc->SetReal(DEFORMOBJECT_STRENGTH, Real(type == Obend ? strength * kDegree : strength));
  // One length serves for all three axes, so the deformer's box is a cube.
  bc->SetVector(DEFORMOBJECT_SIZE, Vector(Real(length), Real(length), Real(length)));
  // Deformers act in the order of the children: a new one comes last.
  d->InsertUnderLast(parent);
  // Reports the strength as typed, so in degrees for a bend. The name is read back from the object
  // because NAME is optional.
  std::printf("added %s deformer '%s' under '%s', strength %g over %g\n", kind.c_str(), d->GetName().c_str(),
              parent->GetName().c_str(), strength, length);
}

void switchDeformer(script::Context& ctx, const script::Args& args) {
  args.expectAtMost(2);
  const bool on = args.flag(1);
  BaseObject* d = findDeformer(ctx, args.word(0));
  d->SetDeformMode(on);
  // Tells the object that its state was changed from outside; this has to come after the new mode
  // is set.
  d->Message(MSG_UPDATE);
  std::printf("deformer '%s' switched %s\n", d->GetName().c_str(), on ? "on" : "off");
}

}  // namespace

TESSARY_SCRIPT_ACTION("deformer add", "deformer add OBJECT bend|taper STRENGTH [LENGTH [NAME]]",
                      "Adds a deformer as the last child of OBJECT: a bend by STRENGTH degrees or a taper that "
                      "widens by STRENGTH at the top, over LENGTH (default 1) up its Y axis.",
                      addDeformer);
TESSARY_SCRIPT_ACTION("deformer switch", "deformer switch DEFORMER on|off",
                      "Switches a deformer's effect on or off.", switchDeformer);
