// The adjustments a viewer records on the photo on show without touching its
// file: a filter command, a trim rectangle or a number of quarter turns. Each
// works on an image handed to it (SetImage), replaces that image by its result
// in Do, and hands it back (TakeImage). They are not undone in place: a scene
// rebuilds its image from the file and replays its list instead.
#pragma once

#include "duzo_image.h"
#include "env/UndoCommand.h"

#include <cstdint>
#include <memory>
#include <string>


namespace lum::adjust {

class ImageOperation : public UndoCommand {
public:
    enum Kind : int32_t { KindFilter = 0, KindTrim = 1, KindRotate = 2 };

    ~ImageOperation() override;

    bool Do() override { return false; }
    // Every kind performs its operation again.
    bool Redo() override { return Do(); }
    bool Undo() override { return false; }

    // Takes ownership; an image still held is deleted.
    void SetImage(TImage* image);
    // The held image, now the caller's; null when none.
    TImage* TakeImage() { return m_image.release(); }
    TImage* GetImage() const { return m_image.get(); }

protected:
    std::unique_ptr<TImage> m_image;
};

// Runs one filter of the program's filter host with the parameters of a
// command entry ("YBAL BRIGHTNESS10 CONTRAST0;") at full scale.
class ImageOperationFilter : public ImageOperation {
public:
    ImageOperationFilter(uint32_t code, std::string command) : m_code(code), m_command(std::move(command)) { }
    int32_t GetKind() const override { return KindFilter; }
    // False, the held image untouched, when the filter is not loaded, refuses
    // the command or fails.
    bool Do() override;
    uint32_t GetCode() const { return m_code; }
    const std::string& GetCommand() const { return m_command; }

private:
    uint32_t m_code { 0 };
    std::string m_command;
};

// Keeps the area (left, top, right, bottom) of the held image, in its pixels
// from the top-left; parts of the area outside the image come out black.
class ImageOperationTrim : public ImageOperation {
public:
    ImageOperationTrim(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : m_left(left), m_top(top), m_right(right), m_bottom(bottom) { }
    int32_t GetKind() const override { return KindTrim; }
    // False for an empty or inverted area.
    bool Do() override;
    int32_t GetLeft() const { return m_left; }
    int32_t GetTop() const { return m_top; }
    int32_t GetRight() const { return m_right; }
    int32_t GetBottom() const { return m_bottom; }

private:
    int32_t m_left { 0 };
    int32_t m_top { 0 };
    int32_t m_right { 0 };
    int32_t m_bottom { 0 };
};

// Quarter turns counter-clockwise, held as 0..3 (-1 is 3, 5 is 1).
class ImageOperationRotate : public ImageOperation {
public:
    explicit ImageOperationRotate(int32_t turns);
    int32_t GetKind() const override { return KindRotate; }
    bool Do() override;
    int32_t GetTurns() const { return m_turns; }

private:
    int32_t m_turns { 0 };
};

} // namespace lum::adjust
