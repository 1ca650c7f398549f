/*
 * Builds report elements and cell styles whose fields all differ from their defaults, so reading,
 * writing and copying tests can see a field that went missing or was swapped. Small fill helpers
 * set a frame, gradient, font and art settings. They take a seed, so the same kind of part differs
 * between the places it is used. fill() tests the element against each element class with
 * dynamic_cast and sets the fields of every class that matches. filled() creates an element from
 * its code and fills it, and fullStyle() builds a cell style from the same helpers.
 */
#pragma once

// Elements and cell styles with every field away from its default, shared
// by the element tests.

#include "report/cellstyle.h"
#include "report/reportelements.h"

#include <QImage>
#include <memory>

namespace dorvane::testing {

inline Picture smallPicture()
{
    // A one-colour picture with one pixel set apart, so it is not uniform and any change to it
    // shows.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(10, 120, 230));
    image.setPixel(1, 1, qRgb(250, 0, 0));
    return Picture::fromImage(image);
}

// The seed moves the colour and the width, so seed 4 gives width 7 and colour 0x102034. The right
// side is left undrawn, so the four side flags do not all hold the same value.
inline void fillFrame(TOvFrame &f, int seed)
{
    f.setColor(0x102030 + seed);
    f.setWidth(3 + seed);
    f.setDrawLeft(true);
    f.setDrawTop(true);
    f.setDrawBottom(true);
    f.setPenStyle(PenStyle::DashDot);
    f.setBrushStyle(BrushStyle::Cross);
}

// Only the first colour and the line size follow the seed. Seed 5 gives line size 12.
inline void fillGradient(TOvGradient &g, int seed)
{
    g.setColorCount(3);
    g.setColor(0, 0x111111 + seed);
    g.setColor(1, 0x222222);
    g.setColor(2, 0x333333);
    g.setStyle(TOvGradient::gsEllipse);
    g.setLineSize(7 + seed);
    g.setLineAngle(30);
}

inline void fillGradPower(TGradPower &g, int seed)
{
    // Without UseGradient the filled gradient would be present but switched off.
    g.UseGradient = true;
    fillGradient(g.Gradient, seed);
}

inline void fillFont(FontSpec &f, int seed)
{
    f.name = QStringLiteral("Courier New");
    // The seed only changes the size, so seed 1 gives 14 and seed 2 gives 15.
    f.setSize(13 + seed);
    f.color = 0x123456;
    f.pitch = FontSpec::Fixed;
    f.bold = true;
    f.underline = true;
}

inline void fillArt(TArtPower &a)
{
    // The font uses seed 0 and the text gradient uses seed 5, so they differ from the fonts and
    // gradients set elsewhere.
    fillFont(a.Font, 0);
    a.Alignment = TextAlignment::Right;
    a.Color = 0x010203;
    a.WordWrap = true;
    a.TextClip = true;
    fillGradient(a.ArtTextGradient, 5);
    a.ArtTextImage = smallPicture();
    a.VertAlignment = VertAlignment::tvAlignBottom;
    a.UseArtPower = true;
    a.ArtStyle = asShadow | asGradient | as3DSunk;
    a.ArtShadowColor = 0x0A0B0C;
    a.ArtOutlineColor = 0x0D0E0F;
    a.ArtShadowLength = 5;
}

// Every field of every level of the element's class gets a value other
// than its default, and no two fields of a kind the same one, so that a
// reader or a copy that mixes fields up shows in the bytes.
inline void fill(TWBasicCtrl &e)
{
    // The kind number from ElementKindOf is part of the name, so elements of different kinds get
    // different names.
    e.Name = QStringLiteral("Element_%1").arg(ElementKindOf(&e));
    // These are separate ifs rather than else-ifs, so an element matching several classes gets the
    // fields of each one.
    if (auto *f = dynamic_cast<TWFrameCtrl *>(&e)) {
        f->Height = 12.5;
        f->Width = 33.25;
        f->Enabled = false;
        fillFrame(f->Frame, 0);
    }
    if (auto *b = dynamic_cast<TWCustomBand *>(&e)) {
        b->Color = 0x00C0FF;
        b->ForceNewColumn = true;
        b->ForceNewPage = true;
    }
    if (auto *b = dynamic_cast<TWGradientBand *>(&e))
        fillGradPower(b->GradPower, 1);
    if (auto *g = dynamic_cast<TWGroup *>(&e)) {
        g->Expression = QStringLiteral("Query.COUNTRY");
        g->ReprintOnNewPage = true;
    }
    if (auto *p = dynamic_cast<TWPrintable *>(&e)) {
        p->ParentName = QStringLiteral("DetailBand");
        p->Left = 3.5;
        p->Top = 1.75;
        p->ZOrder = 7;
    }
    if (auto *g = dynamic_cast<TWGradCtrl *>(&e)) {
        fillGradPower(g->GradPower, 2);
        g->Transparent = true;
    }
    if (auto *r = dynamic_cast<TWShadowRect *>(&e)) {
        r->Color = 0x0000F0;
        r->BrushColor = 0x00F000;
        r->PenColor = 0xF00000;
        r->Curve = 12;
        r->ShadowWidth = -6;
        r->Rounded = true;
        r->BrushStyle = BrushStyle::FDiagonal;
        r->PenWidth = 3;
        r->PenMode = 9;
        r->PenStyle = PenStyle::Dot;
        r->ShadowColor = 0x707070;
        r->ShadowStyle = BrushStyle::Horizontal;
    }
    if (auto *l = dynamic_cast<TWCustomLabel *>(&e)) {
        fillArt(l->ArtPower);
        l->AutoStretch = true;
        l->AutoSize = true;
    }
    if (auto *l = dynamic_cast<TWLabel *>(&e))
        l->Caption = QStringLiteral("A caption\nof two lines");
    if (auto *t = dynamic_cast<TWDBText *>(&e)) {
        t->Mask = QStringLiteral("#,##0.00");
        t->DataField = QStringLiteral("AMOUNT");
    }
    if (auto *d = dynamic_cast<TWSysData *>(&e)) {
        d->Data = SysDataKind::DetailNo;
        d->Text = QStringLiteral("No. [SysData]");
    }
    if (auto *x = dynamic_cast<TWExpr *>(&e)) {
        x->ResetAfterPrint = true;
        x->Expression = QStringLiteral("SUM(Query.AMOUNT)");
        x->Mask = QStringLiteral("0.0");
        x->Caption = QStringLiteral("Total");
    }
    if (auto *r = dynamic_cast<TWRTF *>(&e)) {
        r->Color = 0x00AA00;
        r->AutoStretch = true;
        r->Alignment = TextAlignment::Center;
        fillFont(r->Font, 1);
        // The empty middle line checks that an empty entry in the list survives reading and
        // writing.
        r->Lines = {QStringLiteral("{\\rtf1 first}"), QString(), QStringLiteral("third")};
    }
    if (auto *r = dynamic_cast<TWDBRTF *>(&e)) {
        r->Color = 0x00BB00;
        r->AutoStretch = true;
        r->DataField = QStringLiteral("NOTES");
        r->Alignment = TextAlignment::Right;
        // Seed 2 keeps this font apart from TWRTF's seed-1 font.
        fillFont(r->Font, 2);
    }
    if (auto *s = dynamic_cast<TWShape *>(&e)) {
        s->BrushColor = 0x0000CC;
        s->BrushStyle = BrushStyle::DiagCross;
        s->PenColor = 0x00CC00;
        s->PenStyle = PenStyle::DashDotDot;
        s->Shape = ShapeKind::TopAndBottom;
        s->PenMode = 14;
        s->PenWidth = 4;
    }
    if (auto *c = dynamic_cast<TWChkBox *>(&e)) {
        c->DrawFrame = true;
        c->TrueValue = QStringLiteral("Y");
        c->FalseValue = QStringLiteral("N");
        c->DataField = QStringLiteral("PAID");
        c->CheckColor = 0x0000DD;
        c->BackColor = 0x00DDDD;
    }
    if (auto *i = dynamic_cast<TWImage *>(&e)) {
        i->Center = true;
        i->Stretch = true;
        i->AutoSize = true;
        i->Picture = smallPicture();
        i->Color = 0x00EE00;
    }
    if (auto *i = dynamic_cast<TWDBImage *>(&e)) {
        i->Center = true;
        i->Stretch = true;
        i->DataField = QStringLiteral("PHOTO");
        i->Color = 0x0000EE;
    }
}

inline std::unique_ptr<TWBasicCtrl> filled(int code)
{
    // The element is made by CreateElement from its code, so its class is whatever that code maps
    // to.
    auto e = CreateElement(code);
    fill(*e);
    return e;
}

// A cell style with every field away from its default.
inline TCellStyle fullStyle()
{
    // The frame uses seed 4 and the gradient seed 3, so the style's values differ from those set
    // on any element.
    TCellStyle s;
    fillFrame(s.Frame, 4);
    fillArt(s.ArtPower);
    fillGradPower(s.GradPower, 3);
    s.Transparent = true;
    s.EditFormat = QStringLiteral("E");
    s.DisplayFormat = QStringLiteral("D");
    s.Visible = false;
    s.UseMinHeight = true;
    s.MinHeight = 4.5;
    return s;
}

} // namespace dorvane::testing
