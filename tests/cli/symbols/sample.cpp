// Shapes with areas, and a sum over any of them.
#include <memory>
#include <numbers>
#include <vector>

namespace geometry {

class Shape {
public:
    // The virtual destructor lets a unique_ptr to Shape delete a Circle through the base pointer.
    virtual ~Shape() = default;
    // Pure virtual, so each concrete shape must supply its own area.
    virtual double area() const = 0;
};

class Circle : public Shape {
public:
    explicit Circle(double radius) : radius_(radius) {}
    double area() const override { return std::numbers::pi * radius_ * radius_; }

private:
    double radius_;
};

struct Rectangle : Shape {
    // Both default to 0, so a default Rectangle has area 0.
    double width = 0, height = 0;
    double area() const override { return width * height; }
};

double totalArea(const std::vector<std::unique_ptr<Shape>>& shapes)
{
    double sum = 0;
    // Each area comes through the virtual call; an empty vector sums to 0.
    for (const auto& shape : shapes)
        sum += shape->area();
    return sum;
}

} // namespace geometry

int main()
{
    std::vector<std::unique_ptr<geometry::Shape>> shapes;
    shapes.push_back(std::make_unique<geometry::Circle>(1.0));
    // A unit circle's area is pi, about 3.14, which is above 3, so the exit status is 0.
    return geometry::totalArea(shapes) > 3 ? 0 : 1;
}
