#include "edid/editor/EditorExceptions.h"

#include "platform/MessageBox.h"
#include "platform/gui/GuiApplication.h"

#include <QCoreApplication>

#include <string>

namespace editor_exceptions {

void Show(const std::exception_ptr& exception) {
    if (!exception) return;
    if (auto* app = dynamic_cast<platform::GuiApplication*>(QCoreApplication::instance())) {
        app->ShowException(exception);
        return;
    }
    // A host without the suite's application object: the box the display
    // shows, with no title and no owner of its own, so the program's.
    std::string text;
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {}
    platform::ShowMessageBox(text, std::string(), platform::MsgIcon::Error, platform::MsgButtons::Ok);
}

}  // namespace editor_exceptions
