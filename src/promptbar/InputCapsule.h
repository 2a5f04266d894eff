#pragma once

#include "design/HeightFitting.h"
#include "design/PaintedButton.h"
#include "design/Shadow.h"
#include "model/VaultDocument.h"

#include <QPlainTextEdit>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace zered {

class DesktopViewModel;

// Rules of the bar's text input, kept apart from the widgets so they can be checked alone.
namespace PromptInput {
inline constexpr int capsuleWidth = 700;
// The narrowest the capsule gets on a small screen: the text keeps the room of a short sentence.
inline constexpr int minimumCapsuleWidth = 320;
inline constexpr int clipWidth = 40;
inline constexpr int rightWidth = 84;
inline constexpr int textWidth = capsuleWidth - clipWidth - rightWidth; // 576
inline constexpr int tallEditorHeight = 200;
inline constexpr double pointsPerCharacter = 7.5;
inline constexpr int expansionThreshold = 3; // more estimated lines than this expand

// The menu query for a trigger ("@" or "#"): the text after its last occurrence, unless that
// holds a space; nothing when the trigger is absent.
std::optional<QString> menuQuery(const QString& text, QChar trigger);
// Lines the text takes at 76 characters a line, counting each line break.
int estimatedLineCount(const QString& text);
// The template named by a typed "#word " at the end of the text ("#weekly_report " names the
// template titled "Weekly report"); templates only, first match in the list's order.
std::optional<VaultDocument> templateForShortcut(const QString& text,
                                                 const QList<VaultDocument>& items);
} // namespace PromptInput

// The text input of the capsule: Return sends, Shift+Return breaks the line. Collapsed it grows
// from one to three lines; expanded it is the tall editor, lower on a short screen (down to the
// collapsed field's three lines), its text scrolling.
class PromptTextEdit : public QPlainTextEdit, public HeightFitting
{
    Q_OBJECT
public:
    explicit PromptTextEdit(QWidget* parent = nullptr);
    void setTall(bool tall);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    int naturalHeight() const override;
    int leastHeight() const override;
    void setHeightLimit(int height) override;

Q_SIGNALS:
    void submitRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int visualLineCount() const;
    int linesHeight(int lines) const;
    bool tall_ = false;
    int heightLimit_ = QWIDGETSIZE_MAX;
};

// The capsule: paperclip column, text input, and the expand and send buttons. It mirrors the
// view model's input text both ways; the bar decides what sending and expanding do.
class InputCapsule : public QWidget, public ShadowCaster
{
    Q_OBJECT
public:
    explicit InputCapsule(DesktopViewModel& viewModel, QWidget* parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    // At most `width` wide (700 when there is room, never under 320); the text input takes what
    // the paperclip and the buttons leave.
    void setWidthLimit(int width);
    void setAttachMenuOpen(bool open);
    void focusInput();
    // For the next user: the field keeps no undo history of the last one's typing, even when
    // it was already empty.
    void forgetEditHistory();

    PromptTextEdit* input() const { return input_; }
    PaintedButton* attachButton() const { return attach_; }
    PaintedButton* expandButton() const { return expand_; }
    PaintedButton* sendButton() const { return send_; }
    QPainterPath shadowShape() const override;
    Shadow castShadow() const override;

Q_SIGNALS:
    void sendRequested();
    void expandClicked();
    void attachClicked();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void syncFromModel();
    void refresh();
    void applyLanguage();

    DesktopViewModel& viewModel_;
    PromptTextEdit* input_;
    PaintedButton* attach_;
    PaintedButton* expand_;
    PaintedButton* send_;
    QHBoxLayout* row_;
    QVBoxLayout* rightColumn_;
    QWidget* attachColumn_;
    bool expanded_ = false;
    bool attachMenuOpen_ = false;
    bool editing_ = false;
};

} // namespace zered
