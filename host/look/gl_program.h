#pragma once

#include <GLES3/gl3.h>

#include <string>
#include <string_view>

namespace host {

// A program of a vertex and a fragment shader, compiled and linked through `gl`, any table of
// the GL functions by their names (the look's, the window's overlay). The program, or 0 with
// "WHAT does not compile: ..." or "... does not link: ..." in error, on one line.
template <typename Gl>
GLuint BuildGlProgram(Gl& gl, const std::string& vertexText, const std::string& fragmentText,
                      std::string_view what, std::string& error) {
  const auto fail = [&](std::string_view how, const char* log) {
    error = std::string(what) + " does not " + std::string(how) + ": " + log;
    for (char& c : error) c = c == '\n' ? ' ' : c;
  };
  const auto compile = [&](GLenum type, const std::string& text) -> GLuint {
    const char* source = text.c_str();
    const GLuint shader = gl.glCreateShader(type);
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    GLint ok = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
      char log[1024] = {};
      gl.glGetShaderInfoLog(shader, sizeof log, nullptr, log);
      fail("compile", log);
      gl.glDeleteShader(shader);
      return 0;
    }
    return shader;
  };
  const GLuint vertex = compile(GL_VERTEX_SHADER, vertexText);
  const GLuint fragment = vertex != 0 ? compile(GL_FRAGMENT_SHADER, fragmentText) : 0;
  if (fragment == 0) {
    if (vertex != 0) gl.glDeleteShader(vertex);
    return 0;
  }
  const GLuint program = gl.glCreateProgram();
  gl.glAttachShader(program, vertex);
  gl.glAttachShader(program, fragment);
  gl.glLinkProgram(program);
  gl.glDeleteShader(vertex);
  gl.glDeleteShader(fragment);
  GLint linked = 0;
  gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked == 0) {
    char log[1024] = {};
    gl.glGetProgramInfoLog(program, sizeof log, nullptr, log);
    fail("link", log);
    gl.glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace host
