#include "controls/lookuptyping.h"

namespace dorvane {

EditorState completeTyping(const TypingInput &in)
{
    if (in.found || !in.limited) {
        if (!in.typed.text.isEmpty() && in.limited && in.masterText != in.typed.text) {
            const int typedLength = int(in.typed.text.size());
            return EditorState{in.masterText, typedLength,
                               qMax(0, int(in.masterText.size()) - typedLength)};
        }
        return in.typed;
    }
    if (in.accepted.text != in.masterText) {
        const int length = int(in.masterText.size());
        if (in.refusal == RefusalStyle::CaretAtEnd)
            return EditorState{in.masterText, length, 0};
        return EditorState{in.masterText, 0, length};
    }
    return in.accepted;
}

QRect lookupPanelGeometry(const PanelPlacementInput &in)
{
    int d = in.x;
    int c = in.y + in.cellHeight;
    int h = in.lookupHeight;
    if (c + h + 2 >= in.clientHeight) {
        if (c < in.clientHeight / 2) {
            // Room below is short but larger than above: shorten the list.
            h = in.formHeight - c - 5;
            if (in.ownerIsForm)
                h -= 25;
        } else if (in.y < in.lookupHeight) {
            h = in.y - 1;
            c = 0;
        } else {
            h = in.lookupHeight - 1;
            c = in.y - in.lookupHeight;
        }
    }
    int width = in.lookupWidth;
    if (d + in.lookupWidth > in.clientWidth)
        d = in.clientWidth - in.lookupWidth - 10;
    if (d < 0) {
        d = 0;
        width = in.clientWidth;
    }
    return QRect(d, c, width, h);
}

} // namespace dorvane
