// Helpers shared by the tests of the procedural shapes: the statements of one object read
// through the scanner as a Text3D scene reads an object's body, a scene file to hold the
// shapes and the meshes they refer to, and a flat grid mesh.
#pragma once
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/logbook.h"
#include "engine3d/loaders/text3d.h"
#include "engine3d/model/mesh3d.h"
#include "script/scanner.h"
#include "textures/picturefiles.h"

namespace shapetest {

// What reading an object's statements gave.
template <class Shape>
struct Parsed {
    std::unique_ptr<Shape> shape;
    bool ok = false;
    i32 code = 0;
    std::string message;
    std::vector<std::string> log;
};

// Reads the statements (the text between an object's braces) into a new Shape of the file:
// `;` is passed, every other word goes to parseStatement (a word it does not take is the
// syntax error), then endParse.
template <class Shape>
Parsed<Shape> ParseShape(cText3Dfile& file, const std::string& statements) {
    picturetest::MemoryFiles memory;
    memory.files["shape.t3d"] = statements;
    Parsed<Shape> parsed;
    parsed.shape = std::make_unique<Shape>();
    parsed.shape->name = "Shape";
    SetLogObserver([&](std::string_view line) {
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        parsed.log.emplace_back(line);
    });
    struct Context {
        Shape* shape;
        cText3Dfile* file;
    } context{parsed.shape.get(), &file};
    cScanner scanner;
    parsed.ok = scanner.ParseFile(
        "shape.t3d",
        [](cScanner& s, void* data) {
            auto* c = static_cast<Context*>(data);
            while (s.Token != kTokEnd) {
                if (s.Token == kTokSemicolon)
                    s.NextToken();
                else if (!c->shape->parseStatement(s, *c->file))
                    s.Error(100, "Syntax error!");
            }
            c->shape->endParse(s, *c->file);
        },
        &context);
    SetLogObserver({});
    parsed.code = scanner.ErrorCode;
    parsed.message = scanner.Message;
    return parsed;
}

// A scene of 100 frames with the materials "Red", "Green", "Blue" and "White" (the default).
inline std::unique_ptr<cText3Dfile> Scene() {
    auto file = std::make_unique<cText3Dfile>();
    file->frameCount = 100;
    for (const char* name : {"White", "Red", "Green", "Blue"}) {
        auto material = std::make_unique<cMaterial>();
        material->name = name;
        material->finishDefinition();
        file->materials.push_back(std::move(material));
    }
    file->defaultMaterial = file->materials[0].get();
    return file;
}

// side x side vertices one unit apart on the plane z = 0 from (0, 0), two faces per cell
// facing +z.
inline std::unique_ptr<c3Dmesh> Grid(const char* name, int side, cMaterial* material) {
    auto mesh = std::make_unique<c3Dmesh>();
    mesh->name = name;
    const size_t n = size_t(side);
    mesh->allocate(n * n, (n - 1) * (n - 1) * 2);
    for (size_t y = 0; y < n; y++)
        for (size_t x = 0; x < n; x++) mesh->baseVertices[y * n + x] = {float(x), float(y), 0};
    mesh->vertices = mesh->baseVertices;
    size_t f = 0;
    for (size_t y = 0; y + 1 < n; y++)
        for (size_t x = 0; x + 1 < n; x++) {
            const i32 a = i32(y * n + x), b = a + 1, c = a + side, d = c + 1;
            const i32 corners[2][3] = {{a, b, d}, {a, d, c}};
            for (const auto& corner : corners) {
                for (int k = 0; k < 3; k++) mesh->faces[f].index[k] = mesh->faces[f].indexCopy[k] = corner[k];
                mesh->faces[f++].material = material;
            }
        }
    mesh->computeNormals();
    return mesh;
}

inline bool Finite(const _tVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

inline ::testing::AssertionResult Near(const _tVector& a, const _tVector& b, float tolerance = 1e-5f) {
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// Error cases of a statement table: the statements, then the code and message they stop with
// (an empty message is not compared).
struct ErrorCase {
    const char* statements;
    i32 code;
    const char* message;
};

// Reads each case into a new Shape of a file that makeFile() gives.
template <class Shape, class MakeFile>
void ExpectErrors(std::initializer_list<ErrorCase> cases, MakeFile makeFile) {
    for (const ErrorCase& c : cases) {
        auto file = makeFile();
        Parsed<Shape> parsed = ParseShape<Shape>(*file, c.statements);
        EXPECT_FALSE(parsed.ok) << c.statements;
        EXPECT_EQ(parsed.code, c.code) << c.statements << ": " << parsed.message;
        if (*c.message) {
            EXPECT_STREQ(parsed.message.c_str(), c.message) << c.statements;
        }
    }
}

// The copy's base vertices at the time equal the original's, also once the original is gone
// (the copy owns its tracks).
template <class Shape>
void ExpectCopyShapedAlike(std::unique_ptr<Shape> original, Shape& copy, float time) {
    original->update(time, 0, 0, 0);
    const std::vector<_tVector> expected = original->baseVertices;
    original.reset();
    copy.update(time, 0, 0, 0);
    ASSERT_EQ(copy.baseVertices.size(), expected.size());
    for (size_t v = 0; v < expected.size(); v++) EXPECT_TRUE(Near(copy.baseVertices[v], expected[v], 0)) << v;
}

}  // namespace shapetest
