// Dialogs of the host: a dialog holds gadgets; modal dialogs and the tools' sub-dialogs derive from it.
#pragma once

#include "c4d_container.h"
#include "c4d_types.h"

namespace host {
struct DialogState;
struct DialogAccess;
}  // namespace host

class GeResource;
extern GeResource resource;

// Layout flags of gadgets and groups: one horizontal and one vertical choice, added.
enum {
  BFH_CENTER = 0,
  BFH_LEFT = 8,
  BFH_RIGHT = 16,
  BFH_FIT = 24,
  BFH_SCALE = 32,
  BFH_SCALEFIT = 56,
  BFV_CENTER = 0,
  BFV_TOP = 1,
  BFV_BOTTOM = 2,
  BFV_FIT = 3,
  BFV_SCALE = 4,
  BFV_SCALEFIT = 7
};
// Border style of a static text.
enum { BORDER_NONE = 0 };
// The standard buttons of AddDlgGroup, and the IDs their presses arrive with in Command.
enum { DLG_OK = 1, DLG_CANCEL = 2 };
enum { IDC_OK = 1, IDC_CANCEL = 2 };
// Flags of SetColorField.
enum { DR_COLORFIELD_NO_BRIGHTNESS = 1 };
// Number formats of numeric fields.
enum {
  FORMAT_LONG = 0x666c6e67,     // 'flng' an integer
  FORMAT_REAL = 0x66726561,     // 'frea' a plain number
  FORMAT_PERCENT = 0x66706374,  // 'fpct' a fraction shown as percent
  FORMAT_DEGREE = 0x66646772,   // 'fdgr' radians shown as degrees
  FORMAT_METER = 0x666d6574     // 'fmet' a length
};
// The message container of Command: the gadget and its new value.
enum { BFM_ACTION = 0x62416374, BFM_ACTION_ID = 1, BFM_ACTION_VALUE = 2 };

class GeDialog {
 public:
  GeDialog();
  GeDialog(const GeDialog&) = delete;
  GeDialog& operator=(const GeDialog&) = delete;
  virtual ~GeDialog();

  virtual Bool CreateLayout();
  virtual Bool InitValues();
  virtual Bool CoreMessage(LONG id, const BaseContainer& msg);
  virtual Bool Command(LONG id, const BaseContainer& msg);
  // Asked when the user confirms; false lets the dialog close.
  virtual Bool AskClose();
  virtual void Timer(const BaseContainer& msg);
  virtual void DestroyWindow();
  virtual LONG Message(const BaseContainer& msg, BaseContainer& result);

  // ---- Building the layout, in CreateLayout. Gadgets go into the innermost open group. ----
  Bool SetTitle(const String& title);
  Bool GroupBegin(LONG id, LONG flags, LONG cols, LONG rows, const String& title, LONG groupflags);
  Bool GroupEnd();
  Bool AddStaticText(LONG id, LONG flags, LONG initw, LONG inith, const String& name, LONG borderstyle);
  Bool AddEditNumberArrows(LONG id, LONG flags, LONG initw = 80, LONG inith = 0);
  Bool AddCheckbox(LONG id, LONG flags, LONG initw, LONG inith, const String& name);
  Bool AddColorField(LONG id, LONG flags, LONG initw = 80, LONG inith = 0, LONG colorflags = 0);
  Bool AddButton(LONG id, LONG flags, LONG initw, LONG inith, const String& name);
  Bool AddSeparatorH(LONG initw, LONG flags = BFH_FIT);
  // The standard buttons: DLG_OK, DLG_CANCEL or both.
  Bool AddDlgGroup(LONG type);
  // Builds the gadgets of dialog `id` of a resource (the plug-in's own when null) into the
  // innermost open group; false when the resource has no such dialog.
  Bool LoadDialogResource(LONG id, GeResource* lr = nullptr, LONG flags = 0) {
    return loadDialog(id, lr ? lr : &resource, flags);
  }

  // ---- Gadget values; false when the dialog has no such gadget of that kind. ----
  // The field keeps its value within min..max; false when min > max.
  // Number fields and choices (a choice shows the entry of that value).
  Bool SetLong(LONG id, LONG value, LONG min = MINLONGl, LONG max = MAXLONGl, LONG step = 1, LONG flags = 0);
  Bool GetLong(LONG id, LONG& value) const;
  // A number field in a number format: FORMAT_REAL, FORMAT_METER or FORMAT_DEGREE (value, min,
  // max and step in radians, shown as degrees).
  Bool SetReal(LONG id, Real value, Real min = -MAXREALr, Real max = MAXREALr, Real step = 1,
               LONG format = FORMAT_REAL);
  // A number field's value as stored (radians, a fraction); false for other gadgets.
  Bool GetReal(LONG id, Real& value) const;
  // A fraction shown as percent: min, max and step are given in percent.
  Bool SetPercent(LONG id, Real value, Real min = 0, Real max = 100, Real step = 1);
  Bool SetBool(LONG id, Bool value);
  Bool GetBool(LONG id, Bool& value) const;
  // Greys a gadget out (false) or enables it; false when there is no such gadget.
  Bool Enable(LONG id, Bool enabled);
  // Read a gadget straight into the container entry of the same ID: a number field as a real, a
  // number field or choice as an integer, a checkbox as a Bool, and the three number fields id,
  // id + 1 and id + 2 as one vector.
  Bool GetReal(BaseContainer* bc, LONG id) const;
  Bool GetLong(BaseContainer* bc, LONG id) const;
  Bool GetBool(BaseContainer* bc, LONG id) const;
  Bool GetVector(BaseContainer* bc, LONG id) const;
  Bool SetColorField(LONG id, const Vector& color, Real brightness, Real maxbrightness, LONG flags);
  Bool GetColorField(LONG id, Vector& color, Real& brightness) const;

  // The host's record of the dialog (host_dialog.h); null before anything was built.
  host::DialogState* HostState() const { return state_; }

 private:
  host::DialogState& state();
  Bool loadDialog(LONG id, const GeResource* lr, LONG flags);
  host::DialogState* state_;
  friend struct host::DialogAccess;
};

class GeModalDialog : public GeDialog {
 public:
  // Runs the dialog modally; true when it ended with OK.
  Bool Open(LONG xpos = -1, LONG ypos = -1, LONG defaultw = 0, LONG defaulth = 0, LONG flags = 0);
};

class SubDialog : public GeDialog {};
