#pragma once

#include <QFont>
#include <QRect>

namespace varnook {

// Dialog units of a layout, turned into pixels the way the dialog manager does it for the
// dialog's font: x = dlu_x * avgCharWidth / 4, y = dlu_y * lineHeight / 8, where avgCharWidth
// is the rounded mean width of the 52 ASCII letters (not the font's declared average, which a
// CJK font sets to its full-width glyphs) and lineHeight the font's height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    DialogUnits(int avgCharWidth, int lineHeight);

    int x(int dluX) const { return dluX * m_avgCharWidth / 4; }
    int y(int dluY) const { return dluY * m_lineHeight / 8; }
    QRect rect(int dluX, int dluY, int dluWidth, int dluHeight) const;

    int avgCharWidth() const { return m_avgCharWidth; }
    int lineHeight() const { return m_lineHeight; }

private:
    int m_avgCharWidth;
    int m_lineHeight;
};

}  // namespace varnook
