#pragma once

#include "store/seam.h"

class QDialog;

// The seam as the windows see it: the plain seam plus showing another window modally, so that tests can
// drive a window that another one opens.
class UiSeam : public virtual Seam {
public:
    // Shows the window modally and returns when it has been closed.
    virtual void ShowModal(QDialog& window) = 0;
};
