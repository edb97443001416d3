// The frame factory of the program: the RTF engine frame for RTF and plain
// text, the picture frame for pictures, and the editor frame for bodies in
// the editor's native format and documents the catalogue marks as such.
#include "GraphicFrame.h"
#include "RichViewFrame.h"
#include "RtfFrame.h"

namespace kvelo {
namespace {

class ProgramFrames : public IFrameFactory {
public:
    std::unique_ptr<TViewerFrame> CreateFrame(FrameClass frameClass, QWidget* parent) override {
        switch (frameClass) {
        case FrameClass::Graphic:
            return std::make_unique<TGraphicFrame>(parent);
        case FrameClass::RichView:
            return std::make_unique<TRichViewFrame>(parent);
        case FrameClass::Rtf:
            break;
        }
        return std::make_unique<TRtfFrame>(parent);
    }
};

} // namespace

IFrameFactory& DefaultFrameFactory() {
    static ProgramFrames factory;
    return factory;
}

} // namespace kvelo
