// Pictures of a view: the shaded objects and the drawing pass, prepared for the back end.
#include <algorithm>
#include <cmath>

#include "host_picture.h"

namespace host {
namespace {

const double kPi = 3.14159265358979323846;

// Column-major 4 x 4 from four rows.
void setRows(double* m, const double (&rows)[4][4]) {
  // The fourth value of each row, the translation, lands in m[12] to m[15].
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[c * 4 + r] = rows[r][c];
}

// The camera's local axes as rows (x, y, z, 1) -> (X, Y, Z).
struct CameraRows {
  double x[4], y[4], z[4];
};
CameraRows cameraRows(const Camera& cam) {
  const LMatrix& f = cam.frame;
  // The fourth entry moves the origin to the camera: a row times (x, y, z, 1) equals Dot(p - off,
  // axis). With off (0, 0, -100) and v3 (0, 0, 1), the world origin gets depth 100.
  CameraRows r{{f.v1.x, f.v1.y, f.v1.z, -Dot(f.off, f.v1)},
               {f.v2.x, f.v2.y, f.v2.z, -Dot(f.off, f.v2)},
               {f.v3.x, f.v3.y, f.v3.z, -Dot(f.off, f.v3)}};
  return r;
}

// World to clip space matching View::project, with the pixel centre at whole view positions:
// window x = view x + 0.5 and window y (upwards) = height - view y - 0.5.
void worldToClip(const View& view, double nearZ, double farZ, double* m) {
  const CameraRows c = cameraRows(view.camera);
  const double w = view.width, h = view.height;
  double rows[4][4];
  if (view.camera.perspective) {
    // Focal length in pixels; dividing by 360 instead of 180 halves the angle. A width of 800 at
    // 90 degrees gives 400.
    const double focal = w * 0.5 / std::tan(view.camera.fovDegrees * kPi / 360.0);
    // After the divide by depth these send nearZ to -1 and farZ to 1. For 1 and 3, a is 2 and b is
    // -3: depth 1 gives (2 - 3) / 1 = -1, depth 3 gives (6 - 3) / 3 = 1.
    const double a = (farZ + nearZ) / (farZ - nearZ), b = -2 * farZ * nearZ / (farZ - nearZ);
    for (int i = 0; i < 4; ++i) {
      // The c.z term is the half-pixel shift, scaled by depth so that the later divide leaves 1 /
      // w; the next row subtracts, as window y runs upwards.
      rows[0][i] = 2 * focal / w * c.x[i] + c.z[i] / w;
      rows[1][i] = 2 * focal / h * c.y[i] - c.z[i] / h;
      rows[2][i] = a * c.z[i];
      rows[3][i] = c.z[i];
    }
    rows[2][3] += b;
  } else {
    const double zoom = view.camera.zoom;
    for (int i = 0; i < 4; ++i) {
      rows[0][i] = 2 * zoom / w * c.x[i];
      rows[1][i] = 2 * zoom / h * c.y[i];
      rows[2][i] = 2 / (farZ - nearZ) * c.z[i];
      rows[3][i] = 0;
    }
    // Here the fourth clip coordinate is 1 and nothing is divided by depth, so the half-pixel
    // shift goes into the constant column.
    rows[0][3] += 1 / w;
    rows[1][3] -= 1 / h;
    rows[2][3] -= 2 * nearZ / (farZ - nearZ) + 1;
    rows[3][3] = 1;
  }
  setRows(m, rows);
}

// Whole positions land on pixel centres: at width 100, x = 0 becomes -0.99 and x = 99 becomes
// 0.99. The y axis is flipped, so y = 0 is the top row, and z is dropped.
void pixelsToClip(const View& view, double* m) {
  const double w = view.width, h = view.height;
  const double rows[4][4] = {{2 / w, 0, 0, 1 / w - 1}, {0, -2 / h, 0, 1 - 1 / h}, {0, 0, 0, 0}, {0, 0, 0, 1}};
  setRows(m, rows);
}

float channel(double v) { return float(std::clamp(v, 0.0, 1.0)); }

// Turns logged draw calls into vertex batches: 2D calls go to overlay2d in pixels and always
// opaque, 3D calls to overlay3d in world coordinates with their transparency. Log order is kept
// within each layer.
class Overlay {
 public:
  explicit Overlay(PictureScene& scene) : scene_(scene) {}

  void add(const DrawCall& c) {
    // Transparency 0 gives exactly 1 and 51 gives 0.8; only the 3D cases use it.
    const float alpha = float(255 - c.transparency) / 255.0f;
    const LVector& pen = c.pen;
    switch (c.op) {
      case DrawOp::Line2D:
        flat(PicturePrimitive::Lines, pen, {c.p[0], c.p[1]});
        break;
      case DrawOp::Point2D:
        flat(PicturePrimitive::Points, pen, {c.p[0]});
        break;
      case DrawOp::Circle2D:
        for (int i = 0; i < kCircleSegments; ++i)
          flat(PicturePrimitive::Lines, pen, {onCircle(c.p[0], LVector(c.radius, 0, 0), LVector(0, c.radius, 0), i),
                                              onCircle(c.p[0], LVector(c.radius, 0, 0), LVector(0, c.radius, 0), i + 1)});
        break;
      case DrawOp::Handle2D: {
        // Half the side of the square: type 1 has size 5, so the corners lie 2.5 pixels from the
        // centre.
        const double k = handleGlyphSize(c.value) * 0.5;
        const LVector p = c.p[0];
        const LVector a(p.x - k, p.y - k, 0), b(p.x + k, p.y - k, 0), q(p.x + k, p.y + k, 0), d(p.x - k, p.y + k, 0);
        flat(PicturePrimitive::Triangles, pen, {a, b, q, a, q, d});
        break;
      }
      case DrawOp::Line3D:
        space(PicturePrimitive::Lines, alpha, {{c.world[0], pen}, {c.world[1], pen}});
        break;
      case DrawOp::Circle3D: {
        // The second and third points lie on the curve; subtracting the centre gives the two
        // radius vectors, so segment 0 starts at world[1].
        const LVector v1 = c.world[1] - c.world[0], v2 = c.world[2] - c.world[0];
        for (int i = 0; i < kCircleSegments; ++i)
          space(PicturePrimitive::Lines, alpha,
                {{onCircle(c.world[0], v1, v2, i), pen}, {onCircle(c.world[0], v1, v2, i + 1), pen}});
        break;
      }
      case DrawOp::Polygon:
        space(PicturePrimitive::Triangles, alpha,
              {{c.world[0], c.colors[0]}, {c.world[1], c.colors[1]}, {c.world[2], c.colors[2]}});
        // A quad is split along the diagonal from corner 0 to corner 2.
        if (c.count == 4)
          space(PicturePrimitive::Triangles, alpha,
                {{c.world[0], c.colors[0]}, {c.world[2], c.colors[2]}, {c.world[3], c.colors[3]}});
        break;
      // These add no geometry; pen and transparency are read from each drawing call itself.
      case DrawOp::Pen:
      case DrawOp::Matrix:
      case DrawOp::Transparency:
        break;
    }
  }

 private:
  struct Corner {
    LVector p, color;
  };
  static LVector onCircle(const LVector& c, const LVector& v1, const LVector& v2, int i) {
    // The modulo makes the end of the last segment the very point the first one starts from, so
    // the circle closes without a rounding gap.
    const double t = 2 * kPi * (i % kCircleSegments) / kCircleSegments;
    return c + v1 * std::cos(t) + v2 * std::sin(t);
  }
  static PictureVertex vertex(const LVector& p, const LVector& color, float alpha) {
    return {p.x, p.y, p.z, channel(color.x), channel(color.y), channel(color.z), alpha};
  }
  // The batch to append to: the last one of the layer when it is of the same kind, else a new one.
  static PictureBatch& batch(std::vector<PictureBatch>& layer, PicturePrimitive kind, bool transparent) {
    // Only the last batch may be extended, or drawing order would change: lines, points, lines
    // must stay three batches.
    if (layer.empty() || layer.back().kind != kind || layer.back().transparent != transparent)
      layer.push_back(PictureBatch{kind, transparent, {}});
    // The reference holds only until the layer grows again, so callers fill it at once.
    return layer.back();
  }
  void flat(PicturePrimitive kind, const LVector& pen, std::initializer_list<LVector> points) {
    PictureBatch& b = batch(scene_.overlay2d, kind, false);
    for (const LVector& p : points) b.vertices.push_back(vertex(LVector(p.x, p.y, 0), pen, 1));
  }
  void space(PicturePrimitive kind, float alpha, std::initializer_list<Corner> corners) {
    PictureBatch& b = batch(scene_.overlay3d, kind, alpha < 1);
    for (const Corner& c : corners) b.vertices.push_back(vertex(c.p, c.color, alpha));
  }

  PictureScene& scene_;
};

// Siblings are walked by the loop and children by recursion; a null op simply ends it. Objects of
// other types add no faces, but their children are still visited.
void addObjectFaces(const BaseObject* op, const Camera& cam, PictureScene& scene) {
  for (; op; op = op->GetNext()) {
    if (op->IsInstanceOf(Opolygon)) {
      const PolygonObject* poly = static_cast<const PolygonObject*>(op);
      const LMatrix mg(poly->GetMg());
      const Vector* pts = poly->GetPointR();
      const CPolygon* polys = poly->GetPolygonR();
      const LONG pointCount = poly->GetPointCount(), count = poly->GetPolygonCount();
      // Each face takes four corners of three floats and four colours of four bytes. This is an
      // upper bound, since faces with bad indices are skipped.
      scene.facePoints.reserve(scene.facePoints.size() + size_t(count) * 12);
      scene.faceColors.reserve(scene.faceColors.size() + size_t(count) * 16);
      for (LONG i = 0; i < count; ++i) {
        const CPolygon& q = polys[i];
        const LONG idx[4] = {q.a, q.b, q.c, q.d};
        // Must come before the points are read below: one index out of range drops the whole face.
        if (std::any_of(idx, idx + 4, [&](LONG k) { return k < 0 || k >= pointCount; })) continue;
        LVector w[4];
        for (int k = 0; k < 4; ++k) w[k] = mg * LVector(pts[idx[k]]);
        // A quad uses the cross product of its diagonals, so all four corners count even when it
        // isn't flat.
        const LVector n = (q.IsTriangle() ? Cross(w[1] - w[0], w[2] - w[0]) : Cross(w[1] - w[3], w[2] - w[0]))
                              .GetNormalized();
        const LVector centre = (w[0] + w[1] + w[2] + w[3]) * 0.25;
        // In a parallel view the direction to the eye is the same for every face: the view axis
        // reversed.
        const LVector toEye = cam.perspective ? (cam.frame.off - centre).GetNormalized() : -cam.frame.v3;
        // A headlight: faces turned to the camera are brightest, both sides alike.
        const double light = 0.3 + 0.7 * std::fabs(Dot(n, toEye));
        // Light runs from 0.3 edge-on to 1 face-on, so the greys go from 47, 48, 50 up to 158,
        // 160, 166.
        const unsigned char grey[3] = {(unsigned char)std::lround(158 * light), (unsigned char)std::lround(160 * light),
                                       (unsigned char)std::lround(166 * light)};
        // Triangles write four corners too, which keeps the stride per face constant.
        for (int k = 0; k < 4; ++k) {
          scene.facePoints.insert(scene.facePoints.end(), {float(w[k].x), float(w[k].y), float(w[k].z)});
          scene.faceColors.insert(scene.faceColors.end(), {grey[0], grey[1], grey[2], 255});
        }
      }
    }
    addObjectFaces(op->GetDown(), cam, scene);
  }
}

// The depth range of everything drawn in 3D, for the depth buffer.
void depthRange(const PictureScene& scene, const Camera& cam, double& nearZ, double& farZ) {
  const LMatrix& f = cam.frame;
  double lo = HUGE_VAL, hi = -HUGE_VAL, nearestInFront = HUGE_VAL;
  auto see = [&](double x, double y, double z) {
    const double d = Dot(LVector(x, y, z) - f.off, f.v3);
    // One infinite or NaN point would otherwise spoil the range for the whole scene.
    if (!std::isfinite(d)) return;
    lo = std::min(lo, d);
    hi = std::max(hi, d);
    if (d > 0) nearestInFront = std::min(nearestInFront, d);
  };
  for (size_t i = 0; i + 2 < scene.facePoints.size(); i += 3)
    see(scene.facePoints[i], scene.facePoints[i + 1], scene.facePoints[i + 2]);
  for (const PictureBatch& b : scene.overlay3d)
    for (const PictureVertex& v : b.vertices) see(v.x, v.y, v.z);
  // Nothing was seen, so lo is still above hi; depth 1 stands in to give a usable range.
  if (lo > hi) lo = hi = 1;
  if (cam.perspective) {
    // Depths from 100 to 1000 give far 1011 and near 50. Far is at least 2.01 even with everything
    // behind the camera, and near never drops below far / 100000, which preserves depth precision.
    farZ = std::max(hi, 1.0) * 1.01 + 1;
    nearZ = std::max(std::min(nearestInFront, farZ) * 0.5, farZ * 1e-5);
  } else {
    // The added 1 keeps near and far apart when all depths are equal: a single depth of 5 gives 4
    // to 6. Near may be negative here, as points behind the camera count too.
    const double margin = (hi - lo) * 0.01 + 1;
    nearZ = lo - margin;
    farZ = hi + margin;
  }
}

}  // namespace

// Side of the square in pixels; a type outside 0 to 3 gets 3.
int handleGlyphSize(LONG type) {
  static const int sizes[4] = {3, 5, 7, 9};
  return sizes[type >= 0 && type < 4 ? type : 0];
}

// Starts by emptying the lists, so a scene can be reused. Without a document only the view's
// logged calls are drawn.
void preparePicture(const View& view, const BaseDocument* doc, PictureScene& scene) {
  scene.width = view.width;
  scene.height = view.height;
  scene.facePoints.clear();
  scene.faceColors.clear();
  scene.overlay3d.clear();
  scene.overlay2d.clear();
  if (doc) addObjectFaces(doc->GetFirstObject(), view.camera, scene);
  Overlay overlay(scene);
  for (const DrawCall& c : view.log()) overlay.add(c);
  double nearZ, farZ;
  // Needs both the faces and the 3D overlay in place, and its result feeds worldToClip, so this
  // order matters.
  depthRange(scene, view.camera, nearZ, farZ);
  worldToClip(view, nearZ, farZ, scene.worldToClip);
  pixelsToClip(view, scene.pixelsToClip);
}

bool renderPicture(const View& view, const BaseDocument* doc, Canvas& picture, std::string& error) {
  // Checked before anything is prepared, because the matrices divide by width and height.
  if (view.width < 1 || view.height < 1 || view.width > kMaxPictureSide || view.height > kMaxPictureSide) {
    error = "a picture is 1 to " + std::to_string(kMaxPictureSide) + " pixels a side, not " +
            std::to_string(view.width) + " x " + std::to_string(view.height);
    return false;
  }
  PictureScene scene;
  preparePicture(view, doc, scene);
  return rasterise(scene, picture, error);
}

}  // namespace host
