// The settings editor's entry.  A stand-in without panels: the model is
// handed on unchanged.
#include "editor/editor.h"

void EditorRun() {}
