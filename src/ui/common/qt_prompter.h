// The program's prompter: each prompt is a modal message box over the window it belongs to
// (DialogOwner), in the skin's colours, wide enough for its caption.
#pragma once

#include <QPixmap>
#include <memory>

#include "core/ports/prompter.h"

class QMessageBox;
class QWidget;

namespace miravon {

class QtPrompter final : public Prompter {
 public:
  int Ask(const PromptRequest& request) override;
};

// The box Ask shows, made but not shown, with parent as its window.
std::unique_ptr<QMessageBox> MakePromptBox(const PromptRequest& request, QWidget* parent);

// The box's icon: a plain disc in a colour of its kind with a white sign ("i", "?", "!", "×").
QPixmap PromptIconPixmap(PromptIcon icon, int side);

// The least width of a box whose title bar shows caption whole (the window system's buttons
// beside it).
int PromptWidthForCaption(const QString& caption, const QFont& font);

}  // namespace miravon
