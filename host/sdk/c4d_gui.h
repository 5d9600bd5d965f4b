// Dialogs of the host: a dialog holds gadgets; modal dialogs and the tools' sub-dialogs derive from it.
#pragma once

#include "c4d_container.h"
#include "c4d_types.h"

namespace host { struct DialogState; }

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

  host::DialogState* HostState() const { return state_; }

 private:
  host::DialogState* state_;
};

class GeModalDialog : public GeDialog {
 public:
  // Runs the dialog modally; true when it ended with OK.
  Bool Open(LONG xpos = -1, LONG ypos = -1, LONG defaultw = 0, LONG defaulth = 0, LONG flags = 0);
};

class SubDialog : public GeDialog {};
