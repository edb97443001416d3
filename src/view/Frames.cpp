// The frame factory of the program: the RTF engine frame for RTF and plain
// text, the picture frame for pictures, and the editor frame for bodies in
// the editor's native format and documents the catalogue marks as such.
#include "FrmView.h"
#include "GraphicFrame.h"
#include "RichViewFrame.h"
#include "RtfFrame.h"
#include "bases/KveloBases.h"

namespace kvelo {
namespace {

// The editor frame fetches pictures from the catalogue of its window unless
// the program named another one.
TRichViewContext richViewContext(QWidget* parent) {
    TRichViewContext context = ProgramRichViewContext();
    if (auto* view = qobject_cast<TFrmView*>(parent); view && !context.Catalogue)
        context.Catalogue = &view->Catalogue();
    return context;
}

class ProgramFrames : public IFrameFactory {
public:
    std::unique_ptr<TViewerFrame> CreateFrame(FrameClass frameClass, QWidget* parent) override {
        switch (frameClass) {
        case FrameClass::Graphic:
            return std::make_unique<TGraphicFrame>(parent);
        case FrameClass::RichView:
            return std::make_unique<TRichViewFrame>(parent, richViewContext(parent));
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
