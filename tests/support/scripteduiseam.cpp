#include "support/scripteduiseam.h"

#include <QApplication>

void ScriptedUiSeam::ShowModal(QDialog& window) {
    modalWindows << window.objectName();
    window.show();
    QApplication::processEvents();
    if (!modalHandlers.empty()) {
        auto handler = std::move(modalHandlers.front());
        modalHandlers.pop_front();
        handler(window);
    }
    if (window.isVisible()) {
        window.close();
    }
    QApplication::processEvents();
}
