#pragma once
// Where the editor's windows send an exception of the library (a structural
// fault of a codec, an entry tree or the dependency engine during a Set, a
// Quick Config pick, a load or save, a host request, the showing of an entry
// or a change of the block collection): to the program's exception display,
// as if it had left the event handler. The windows catch it first only to
// put their tree and hex view right again, and since Qt's widget frames
// between a handler and the application object are not built for exceptions
// to pass through them.

#include <exception>

namespace editor_exceptions {

// Shows the exception on the program's exception display (its box bears the
// program's title and belongs to the program's main window).
void Show(const std::exception_ptr& exception);

}  // namespace editor_exceptions
