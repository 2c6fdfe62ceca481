#pragma once
// What the program's windows are to a screen reader: the table the accessibility module is given,
// made from the main window's widgets.

#include "accessibility/module/description.hpp"
#include "ui/exam.hpp"

namespace ui {

accessible::Description accessible_description(const Exam& exam);

}  // namespace ui
